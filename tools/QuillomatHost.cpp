// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// quillomat-host: a small headless VST3 host. It loads a built Quillomat bundle through
// JUCE's VST3 hosting, with a play head of its own, and checks what a DAW would see:
//
//   quillomat-host identity    BUNDLE   the name, vendor, version, category and buses
//   quillomat-host layouts     BUNDLE   mono refused, stereo accepted
//   quillomat-host passthrough BUNDLE   audio comes out bit-identical
//   quillomat-host state       BUNDLE   a saved state restores every setting in a fresh instance
//   quillomat-host demo        BUNDLE   all of the above around a transport start and stop
//   quillomat-host window      BUNDLE [PNG]  opens the plug-in's window on the X display as a
//                                       DAW would, plays into it and checks what the screen shows
//   quillomat-host drag        BUNDLE   opens the window, plays a take and stops, then prints
//                                       "ready X Y" (a screen point on the selected take) and
//                                       keeps the window up for a real pointer to drag from
//   quillomat-host take        BUNDLE START SOUND  opens the window, plays a take from timeline
//                                       sample START with sound from SOUND on, stops, prints
//                                       "ready TAKES_FOLDER" and keeps the window up for Ctrl+S
//   quillomat-host fuzz        BUNDLE [SECONDS [SEED]]  hands the VST3 component hostile
//                                       states and preferences files (10 s, a random seed
//                                       unless given; the seed is printed)
//   quillomat-host record      BUNDLE SECONDS [INSTANCES [SPEED [RESIZE_AFTER]]]  plays a
//                                       numbered signal with the transport running, printing
//                                       "fed N" after each block (see host/History.h)
//   quillomat-host history list          the kept histories, one line each
//   quillomat-host history export ID FILE [FORMAT]  a kept history as a WAV
//
// Each command prints what it saw and exits 0 when everything matched, 1 otherwise.
// The host keeps the plug-in's preferences file and history in a private home folder of its
// own, except that "record" and the history commands use the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share), so that a history can be recovered after the
// host is gone.

#include "host/Checks.h"
#include "host/Fuzz.h"
#include "host/History.h"
#include "host/WindowChecks.h"

#include "support/PrivateHome.h"

#include "engine/HistoryFile.h"
#include "engine/UserFolders.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

using namespace quillomat::host;

namespace
{
int usage()
{
    std::cerr << "usage: quillomat-host {identity|layouts|passthrough|state|demo} PATH/Quillomat.vst3\n"
                 "       quillomat-host window PATH/Quillomat.vst3 [PICTURE.png]\n"
                 "       quillomat-host drag PATH/Quillomat.vst3\n"
                 "       quillomat-host take PATH/Quillomat.vst3 TIMELINE_START SOUND_FROM\n"
                 "       quillomat-host fuzz PATH/Quillomat.vst3 [SECONDS [SEED]]\n"
                 "       quillomat-host record PATH/Quillomat.vst3 SECONDS [INSTANCES [SPEED [RESIZE_AFTER]]]\n"
                 "       quillomat-host history list\n"
                 "       quillomat-host history export ID FILE.wav [wav-float32|wav-24|wav-16]" << std::endl;
    return 2;
}

int runCommand (const juce::String& command, const juce::String& bundlePath, const juce::StringArray& extra)
{
    Report report;
    juce::String error;

    auto withPlugin = [&] (auto&& body)
    {
        auto plugin = loadPlugin (bundlePath, error);

        if (plugin == nullptr)
        {
            report.check (false, "load " + bundlePath + ": " + error);
            return false;
        }

        return body (*plugin);
    };

    if (command == "identity")
        withPlugin ([&] (LoadedPlugin& p) { return runIdentity (p, report); });
    else if (command == "layouts")
        withPlugin ([&] (LoadedPlugin& p) { return runLayouts (p, report); });
    else if (command == "passthrough")
        withPlugin ([&] (LoadedPlugin& p) { return runPassThrough (p, report); });
    else if (command == "state")
        runStateRoundTrip (bundlePath, report);
    else if (command == "demo")
    {
        std::cout << "Quillomat demo: loading " << bundlePath << std::endl;
        withPlugin ([&] (LoadedPlugin& p)
                    { return runIdentity (p, report) && runLayouts (p, report) && runTransportDemo (p, report) && runPassThrough (p, report); });
        runStateRoundTrip (bundlePath, report);
    }
    else if (command == "window")
        withPlugin ([&] (LoadedPlugin& p) { return runWindow (p, extra[0], report); });
    else if (command == "drag")
        withPlugin ([&] (LoadedPlugin& p) { return runDrag (p, report); });
    else if (command == "take" && extra.size() == 2)
        withPlugin ([&] (LoadedPlugin& p) { return runTimelineTake (p, extra[0].getLargeIntValue(), extra[1].getLargeIntValue(), report); });
    else if (command == "record" && extra.size() >= 1)
        runRecord (bundlePath, extra[0].getDoubleValue(), juce::jlimit (1, 64, extra[1].isEmpty() ? 1 : extra[1].getIntValue()),
                   extra[2].isEmpty() ? 1.0 : juce::jlimit (0.1, 100.0, extra[2].getDoubleValue()), extra[3].getDoubleValue(), report);
    else if (command == "fuzz")
        runFuzz (bundlePath, extra[0].isEmpty() ? 10.0 : extra[0].getDoubleValue(),
                 extra[1].isEmpty() ? (std::uint64_t) juce::Random::getSystemRandom().nextInt64() : (std::uint64_t) extra[1].getLargeIntValue(), report);
    else
        return usage();

    std::cout << (report.passed() ? "All checks passed." : "Some checks FAILED.") << std::endl;
    return report.passed() ? 0 : 1;
}
} // namespace

// The history commands read the user's data folder and load no plug-in.
int runHistoryCommand (int argc, char** argv)
{
    const juce::String action = argc > 2 ? argv[2] : "";
    Report report;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (action == "list" && argc == 3)
        return runHistoryList (quillomat::history::defaultFolder(), report) ? 0 : 1;

    if (action == "export" && (argc == 5 || argc == 6))
        return runHistoryExport (quillomat::history::defaultFolder(), argv[3], cwd.getChildFile (argv[4]), argc == 6 ? argv[5] : "wav-float32", report) ? 0 : 1;

    return usage();
}

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "history")
        return runHistoryCommand (argc, argv);

    const int maxArguments = command == "window" ? 4 : command == "fuzz" || command == "take" ? 5 : command == "record" ? 7 : 3;

    if (argc < 3 || argc > maxArguments)
        return usage();

    // Paths are taken as given, before HOME moves to the private folder.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundlePath = cwd.getChildFile (argv[2]).getFullPathName();
    juce::StringArray extra;

    for (int i = 3; i < argc; ++i)
        extra.add (command == "window" ? cwd.getChildFile (argv[i]).getFullPathName() : juce::String (argv[i]));

    // What "record" plays stays in the user's data folder (found before HOME moves), for the
    // history commands to find; every other command keeps the plug-in's history private too.
    const auto dataFolder = quillomat::userFolder ("XDG_DATA_HOME", ".local/share").getFullPathName();
    quillomat::support::PrivateHome home;

    if (command == "record")
        setenv ("XDG_DATA_HOME", dataFolder.toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    return runCommand (command, bundlePath, extra);
}
