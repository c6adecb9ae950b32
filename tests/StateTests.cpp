// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TestSupport.h"
#include "support/FuzzInputs.h"
#include "support/Invariants.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

using namespace quillomat::test;
using quillomat::Settings;

namespace
{
juce::MemoryBlock stateFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), data);
    return data;
}

juce::PropertiesFile readPreferences()
{
    return juce::PropertiesFile (QuillomatAudioProcessor::getPreferencesOptions());
}

void writePreferences (const juce::String& contents)
{
    preferencesFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (preferencesFile().replaceWithText (contents));
}

void writePreferences (const juce::MemoryBlock& contents)
{
    preferencesFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (preferencesFile().replaceWithData (contents.getData(), contents.getSize()));
}

juce::MemoryBlock preferencesBytes()
{
    juce::MemoryBlock bytes;
    preferencesFile().loadFileAsData (bytes);
    return bytes;
}

class State : public ProcessorTest
{
protected:
    void restore (const juce::MemoryBlock& data) { processor->setStateInformation (data.getData(), (int) data.getSize()); }

    // Whatever came in, every setting lies in the range of the control that shows it.
    void expectValidSettings (const std::string& what) const
    {
        EXPECT_EQ (settingsOutOfRange (settings()), "") << what;
    }

    // Changes every setting and saves the project: what an instance does over a session.
    void useEverySetting()
    {
        processor->getEngine().getSettings().setVisualPrefs (0.5f, true);
        processor->getEngine().getSettings().setEditorSize (1000, 500);
        processor->getEngine().setBufferLengthSeconds (300.0);
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
    }
};

TEST_F (State, AFreshUserAccountStartsFromTheDefaults)
{
    const auto p = settings();
    EXPECT_EQ (p.editorWidth, 900);
    EXPECT_EQ (p.editorHeight, 420);
    EXPECT_EQ (p.hueOffset, 0.0f);
    EXPECT_FALSE (p.showGrid);
    EXPECT_EQ (p.bufferSeconds, 120.0);
    EXPECT_EQ (p.zoomFactor, 1.0f);
    EXPECT_EQ (p.ampScale, 1.0f);

    ASSERT_TRUE (preferencesFile().existsAsFile());
    EXPECT_EQ (readPreferences().getDoubleValue ("bufferSeconds"), 120.0);
}

TEST_F (State, NewInstancesStartFromThePreferencesFileWithTheLengthSnapped)
{
    writePreferences ("<?xml version=\"1.0\"?><PROPERTIES>"
                      "<VALUE name=\"bufferSeconds\" val=\"250\"/><VALUE name=\"hueOffset\" val=\"0.25\"/>"
                      "<VALUE name=\"showGrid\" val=\"1\"/><VALUE name=\"editorWidth\" val=\"1111\"/>"
                      "<VALUE name=\"editorHeight\" val=\"555\"/></PROPERTIES>");
    create();

    const auto p = settings();
    EXPECT_EQ (p.bufferSeconds, 300.0);
    EXPECT_EQ (ringSize(), 0); // until the host prepares
    prepare (44100.0);
    EXPECT_EQ (ringSize(), 300 * 44100);
    EXPECT_EQ (p.hueOffset, 0.25f);
    EXPECT_TRUE (p.showGrid);
    EXPECT_EQ (p.editorWidth, 1111);
    EXPECT_EQ (p.editorHeight, 555);
    EXPECT_EQ (readPreferences().getDoubleValue ("bufferSeconds"), 300.0);
}

TEST_F (State, ARoundTripRestoresAllSevenSettingsInAFreshInstance)
{
    processor->getEngine().getSettings().setEditorSize (1500, 700);
    processor->getEngine().getSettings().setZoomFactor (12.5f);
    processor->getEngine().getSettings().setAmpScale (2.25f);
    processor->getEngine().getSettings().setVisualPrefs (-0.375f, true);
    processor->getEngine().setBufferLengthSeconds (600.0);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    preferencesFile().deleteFile();
    create();
    restore (saved);

    const auto p = settings();
    EXPECT_EQ (p.editorWidth, 1500);
    EXPECT_EQ (p.editorHeight, 700);
    EXPECT_EQ (p.zoomFactor, 12.5f);
    EXPECT_EQ (p.ampScale, 2.25f);
    EXPECT_EQ (p.hueOffset, -0.375f);
    EXPECT_TRUE (p.showGrid);
    EXPECT_EQ (p.bufferSeconds, 600.0);

    // The restored hue, grid and length become the preferences new instances start from.
    const auto prefs = readPreferences();
    EXPECT_EQ (prefs.getDoubleValue ("hueOffset"), -0.375);
    EXPECT_TRUE (prefs.getBoolValue ("showGrid"));
    EXPECT_EQ (prefs.getDoubleValue ("bufferSeconds"), 600.0);
}

// A writer that counts the text's terminating zero in its length (JUCE's does not) still
// writes our state: the zero ends the text.
TEST_F (State, AStateWhoseLengthCountsItsTerminatingZeroIsRead)
{
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuillomatState hueOffset=\"0.5\" bufferSeconds=\"300\"/>");
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

    restore (out.getMemoryBlock());
    EXPECT_EQ (settings().hueOffset, 0.5f);
    EXPECT_EQ (settings().bufferSeconds, 300.0);
}

TEST_F (State, SavingWritesTheWindowSizeToThePreferencesAndChangesNothing)
{
    restore (stateFromXml ("<QuillomatState editorWidth=\"1234\" zoomFactor=\"3\"/>"));
    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    processor->getStateInformation (second);

    EXPECT_EQ (first, second);
    EXPECT_EQ (settings().editorWidth, 1234);
    EXPECT_EQ (settings().zoomFactor, 3.0f);
    EXPECT_EQ (readPreferences().getIntValue ("editorWidth"), 1234);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QuillomatState");
    EXPECT_EQ (xml->getNumAttributes(), 7);
    EXPECT_EQ (xml->getAttributeName (0), "editorWidth");
    EXPECT_EQ (xml->getAttributeName (6), "bufferSeconds");
}

TEST_F (State, MissingAttributesTakeTheirDefaultsOrKeepTheCurrentValue)
{
    restore (stateFromXml ("<QuillomatState editorWidth=\"1300\" zoomFactor=\"8\" bufferSeconds=\"300\"/>"));
    restore (stateFromXml ("<QuillomatState ampScale=\"2\"/>"));

    const auto p = settings();
    EXPECT_EQ (p.editorWidth, 1300);     // absent: kept
    EXPECT_EQ (p.zoomFactor, 1.0f);      // absent: default
    EXPECT_EQ (p.ampScale, 2.0f);
    EXPECT_EQ (p.bufferSeconds, 300.0);  // absent: kept
}

// What the window shows is what the ring holds: a restored length is applied as a length the
// user chose, at once when the host has prepared, else when it does.
TEST_F (State, ARestoredLengthIsSnappedAndAppliedAsAChosenOneIs)
{
    restore (stateFromXml ("<QuillomatState bufferSeconds=\"1000\"/>"));
    EXPECT_EQ (settings().bufferSeconds, 600.0);
    EXPECT_EQ (readPreferences().getDoubleValue ("bufferSeconds"), 600.0);
    EXPECT_EQ (ringSize(), 0);

    prepare (48000.0);
    EXPECT_EQ (ringSize(), 600 * 48000);

    restore (stateFromXml ("<QuillomatState bufferSeconds=\"120\"/>"));
    EXPECT_EQ (ringSize(), 120 * 48000);

    restore (stateFromXml ("<QuillomatState bufferSeconds=\"600\"/>"));
    EXPECT_EQ (ringSize(), 600 * 48000);
    EXPECT_EQ (processor->getEngine().getRingSeconds(), 600.0);
}

TEST_F (State, VisualPrefsAndWindowSizeAreWrittenAtOnce)
{
    processor->getEngine().getSettings().setVisualPrefs (0.5f, true);
    processor->getEngine().getSettings().setEditorSize (1000, 500);

    const auto prefs = readPreferences();
    EXPECT_EQ (prefs.getDoubleValue ("hueOffset"), 0.5);
    EXPECT_TRUE (prefs.getBoolValue ("showGrid"));
    EXPECT_EQ (prefs.getIntValue ("editorWidth"), 1000);
    EXPECT_EQ (prefs.getIntValue ("editorHeight"), 500);
}

TEST_F (State, GarbageStatesAreIgnoredOrReadSafely)
{
    const auto valid = stateFromXml ("<QuillomatState editorWidth=\"1000\" bufferSeconds=\"300\"/>");

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    cases.push_back ({ "one byte", juce::MemoryBlock (1, true) });
    cases.push_back ({ "not XML", juce::MemoryBlock ("hello there", 11) });
    cases.push_back ({ "wrong tag", stateFromXml ("<OtherPlugin editorWidth=\"5\"/>") });
    cases.push_back ({ "text, not numbers", stateFromXml ("<QuillomatState editorWidth=\"wide\" zoomFactor=\"x\" bufferSeconds=\"long\" showGrid=\"maybe\"/>") });
    cases.push_back ({ "out of range", stateFromXml ("<QuillomatState editorWidth=\"99999999999999\" editorHeight=\"-7\" zoomFactor=\"1e300\" bufferSeconds=\"-1e300\"/>") });

    for (auto& seed : hostileStates())
        cases.push_back ({ seed.name, seed.bytes });

    // Every truncation of a valid state.
    for (size_t size = 0; size < valid.getSize(); ++size)
        cases.push_back ({ "truncated to " + std::to_string (size), juce::MemoryBlock (valid.getData(), size) });

    for (const auto& [name, data] : cases)
    {
        create();
        restore (data);
        expectValidSettings (name);
    }

    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (valid.getData(), -1);
    expectValidSettings ("null or negative size");
}

// The state is one element with attributes, each once; anything else is refused before a parser
// that recurses or keeps duplicates sees it.
TEST_F (State, StatesOfAnyOtherShapeChangeNothing)
{
    const std::string refused[] = {
        "nested 40,000 deep (280 KB)", "nested 9,000 deep, under 64 KiB", "duplicate attributes",
        "a child element", "text inside", "a comment before", "entities defined in a DOCTYPE", "negative length", "empty",
    };

    restore (stateFromXml ("<QuillomatState editorWidth=\"1000\" zoomFactor=\"3\" hueOffset=\"0.5\" bufferSeconds=\"300\"/>"));
    const auto before = settings();

    for (const auto& seed : hostileStates())
    {
        if (std::find (std::begin (refused), std::end (refused), seed.name) == std::end (refused))
            continue;

        restore (seed.bytes);
        EXPECT_TRUE (settings() == before) << seed.name;
    }
}

// A project saved by a newer version, with attributes this one does not know, keeps its seven
// settings here; a duplicate is refused all the same, known or not.
TEST_F (State, AttributesOfANewerVersionArePassedOverAndTheKnownOnesRead)
{
    restore (stateFromXml ("<QuillomatState editorWidth=\"1000\" zoomFactor=\"3\" instanceId=\"4f2a\" hueOffset=\"0.5\" "
                           "bufferSeconds=\"300\" meterStyle=\"peak\" showGrid=\"1\"/>"));
    const auto read = settings();
    EXPECT_EQ (read.editorWidth, 1000);
    EXPECT_EQ (read.zoomFactor, 3.0f);
    EXPECT_EQ (read.hueOffset, 0.5f);
    EXPECT_EQ (read.bufferSeconds, 300.0);
    EXPECT_TRUE (read.showGrid);

    restore (stateFromXml ("<QuillomatState zoomFactor=\"2\" instanceId=\"a\" instanceId=\"b\"/>"));
    EXPECT_TRUE (settings() == read);
}

// Every value is held to the range of its control, whether it comes from a project or from the
// preferences file, so that an absurd one is neither used nor handed on to new instances.
TEST_F (State, RestoredValuesAreHeldToTheirControlsRanges)
{
    using Values = Settings::Values;
    const struct
    {
        const char* attributes;
        double Values::*realField;
        float Values::*floatField;
        int Values::*intField;
        double expected;
    } cases[] = {
        { "editorWidth=\"-1e9\"", nullptr, nullptr, &Values::editorWidth, 600 },
        { "editorWidth=\"0\"", nullptr, nullptr, &Values::editorWidth, 600 },
        { "editorWidth=\"1e9\"", nullptr, nullptr, &Values::editorWidth, 2400 },
        { "editorHeight=\"0\"", nullptr, nullptr, &Values::editorHeight, 300 },
        { "editorHeight=\"1e9\"", nullptr, nullptr, &Values::editorHeight, 1350 },
        { "zoomFactor=\"0\"", nullptr, &Values::zoomFactor, nullptr, 1 },
        { "zoomFactor=\"1e20\"", nullptr, &Values::zoomFactor, nullptr, 64 },
        { "zoomFactor=\"nan\"", nullptr, &Values::zoomFactor, nullptr, 1 },
        { "ampScale=\"0\"", nullptr, &Values::ampScale, nullptr, 0.25 },
        { "ampScale=\"1e9\"", nullptr, &Values::ampScale, nullptr, 4 },
        { "hueOffset=\"9e29\"", nullptr, &Values::hueOffset, nullptr, 1 },
        { "hueOffset=\"-5\"", nullptr, &Values::hueOffset, nullptr, -1 },
        { "hueOffset=\"inf\"", nullptr, &Values::hueOffset, nullptr, 0 },
        { "bufferSeconds=\"-5\"", &Values::bufferSeconds, nullptr, nullptr, 120 },
        { "bufferSeconds=\"1e300\"", &Values::bufferSeconds, nullptr, nullptr, 600 },
    };

    for (const auto& c : cases)
    {
        create();
        restore (stateFromXml (std::string ("<QuillomatState ") + c.attributes + "/>"));
        const auto p = settings();
        const double read = c.realField != nullptr ? p.*c.realField : c.floatField != nullptr ? (double) (p.*c.floatField) : (double) (p.*c.intField);
        EXPECT_EQ (read, c.expected) << c.attributes;

        // What the preferences keep of it is the held value too.
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        create();
        expectValidSettings (std::string ("a new instance after ") + c.attributes);
    }
}

TEST_F (State, RandomlyCorruptedStatesNeverBreakTheSettings)
{
    const auto valid = stateFromXml ("<QuillomatState editorWidth=\"1000\" editorHeight=\"400\" zoomFactor=\"2\" "
                                     "ampScale=\"1.5\" hueOffset=\"0.2\" showGrid=\"1\" bufferSeconds=\"300\"/>");
    std::mt19937 rng (42);

    for (int round = 0; round < 2000; ++round)
    {
        auto data = valid;
        std::uniform_int_distribution<size_t> position (0, data.getSize() - 1);

        for (int flips = 1 + (int) (rng() % 4); flips > 0; --flips)
            data[(int) position (rng)] = (char) rng();

        restore (data);
        expectValidSettings ("round " + std::to_string (round));
    }
}

// A preferences file that is not plainly ours (nested, compressed, huge, broken) is never
// parsed and never written over: the instance starts from the defaults and keeps its settings
// in memory.
TEST_F (State, PreferencesFilesThatAreNotOursAreNeitherReadNorWritten)
{
    for (const auto& seed : hostilePreferences())
    {
        if (seed.name == "absurd values" || seed.name == "empty")
            continue;

        writePreferences (seed.bytes);
        create();
        EXPECT_TRUE (settings() == Settings::Values()) << seed.name;
        EXPECT_FALSE (processor->getEngine().getSettings().arePreferencesSaved()) << seed.name;

        useEverySetting();
        EXPECT_EQ (settings().hueOffset, 0.5f) << seed.name;
        EXPECT_EQ (preferencesBytes(), seed.bytes) << seed.name << ": left as it was";
    }
}

// A pipe in the file's place would hang the instance in its first read: it is not opened.
TEST_F (State, APipeInPlaceOfThePreferencesFileIsNotOpened)
{
    const auto pipe = preferencesFile().getSiblingFile ("pipe");
    pipe.getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const bool throughALink : { false, true })
    {
        preferencesFile().deleteFile();

        if (throughALink)
            ASSERT_TRUE (pipe.createSymbolicLink (preferencesFile(), true));
        else
            ASSERT_EQ (rename (pipe.getFullPathName().toRawUTF8(), preferencesFile().getFullPathName().toRawUTF8()), 0);

        create();
        EXPECT_TRUE (settings() == Settings::Values()) << throughALink;
        useEverySetting();

        struct stat status {};
        ASSERT_EQ (stat (preferencesFile().getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_TRUE (S_ISFIFO (status.st_mode)) << throughALink;

        if (! throughALink)
        {
            ASSERT_EQ (rename (preferencesFile().getFullPathName().toRawUTF8(), pipe.getFullPathName().toRawUTF8()), 0);
        }
    }

    preferencesFile().deleteFile();
    pipe.deleteFile();
}

// A file of ours with absurd values is read held to the ranges, and kept up to date; an empty
// one has nothing to lose.
TEST_F (State, OurPreferencesWithAbsurdValuesAreHeldToTheRanges)
{
    for (const auto& seed : hostilePreferences())
    {
        if (seed.name != "absurd values" && seed.name != "empty")
            continue;

        writePreferences (seed.bytes);
        create();
        expectValidSettings (seed.name);
        EXPECT_TRUE (processor->getEngine().getSettings().arePreferencesSaved()) << seed.name;
        EXPECT_EQ (readPreferences().getDoubleValue ("bufferSeconds"), settings().bufferSeconds) << seed.name << ": written on start";
    }

    EXPECT_EQ (settings().editorWidth, 900);
}

// The preferences folder cannot be made (a file stands in its way): settings still work in
// memory and nothing is reported as an error the host would see.
TEST_F (State, APreferencesFolderThatCannotBeWrittenLosesNothingInMemory)
{
    const auto folder = preferencesFile().getParentDirectory();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    create();
    processor->getEngine().getSettings().setVisualPrefs (0.75f, true);
    processor->getEngine().getSettings().setEditorSize (800, 350);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    EXPECT_EQ (settings().hueOffset, 0.75f);
    EXPECT_EQ (settings().editorWidth, 800);
    EXPECT_GT (saved.getSize(), 0u);

    folder.deleteFile();
}

// A home folder on a 64 KiB file system that then fills up. Needs root for the mount;
// skipped where it cannot be had.
class FullDisk : public State
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv ("TMPDIR");
        mountPoint = juce::File (tmp != nullptr ? tmp : "/tmp").getChildFile ("quillomat-full-disk");
        disk = std::make_unique<SmallFileSystem> (mountPoint);

        if (! disk->isMounted())
            GTEST_SKIP() << "cannot mount a small file system here";

        originalHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        originalConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        setenv ("HOME", mountPoint.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", mountPoint.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        State::SetUp();
    }

    void TearDown() override
    {
        processor.reset();

        if (disk->isMounted())
        {
            setenv ("HOME", originalHome.toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", originalConfig.toRawUTF8(), 1);
        }

        disk.reset();
    }

    void fillTheDisk()
    {
        juce::FileOutputStream filler (mountPoint.getChildFile ("filler"));
        const juce::HeapBlock<char> chunk (1024, true);

        // A 64 KiB file system refuses long before 1 MiB.
        for (int i = 0; i < 1024 && filler.write (chunk, 1024); ++i)
            filler.flush();

        ASSERT_LT (mountPoint.getBytesFreeOnVolume(), 4096);
    }

    juce::File mountPoint;
    juce::String originalHome, originalConfig;
    std::unique_ptr<SmallFileSystem> disk;
};

TEST_F (FullDisk, AFailedSaveKeepsTheOldFileAndTheNewValues)
{
    processor->getEngine().getSettings().setVisualPrefs (0.5f, true);
    ASSERT_EQ (readPreferences().getDoubleValue ("hueOffset"), 0.5);

    fillTheDisk();
    processor->getEngine().getSettings().setVisualPrefs (0.75f, false);
    processor->getEngine().getSettings().setEditorSize (1111, 555);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // The instance carries on with what the user chose...
    EXPECT_EQ (settings().hueOffset, 0.75f);
    EXPECT_EQ (settings().editorWidth, 1111);
    const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getDoubleAttribute ("hueOffset"), 0.75);

    // ...and the file on the full disk still holds the last values that could be written.
    const auto prefs = readPreferences();
    EXPECT_EQ (prefs.getDoubleValue ("hueOffset"), 0.5);
    EXPECT_TRUE (prefs.getBoolValue ("showGrid"));
    EXPECT_EQ (prefs.getDoubleValue ("bufferSeconds"), 120.0);
}

TEST_F (State, ProgramsAndIdentityAreFixed)
{
    EXPECT_EQ (processor->getName(), "Quillomat");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "renamed");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->hasEditor());
}

TEST_F (State, OnlyStereoInAndOutIsAccepted)
{
    using Set = juce::AudioChannelSet;
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },     { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },      { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },  { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false },
    };

    for (const auto& [in, out, expected] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), expected) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (State, TheHostDescriptionIsKnownEvenOutsideAHost)
{
    EXPECT_TRUE (processor->getHostDescription().isNotEmpty());
    EXPECT_FALSE (processor->runsInReaper());

    const QuillomatAudioProcessor nameless { juce::String() };
    EXPECT_EQ (nameless.getHostDescription(), "Unknown Host");
}

// Whoever changes the settings, a window hears of it on the message thread: at once when the
// change was made there, and later (with the next message, or when it asks) when a host made it
// on its own thread.
TEST_F (State, ListenersHearOfEveryChangeOnTheMessageThread)
{
    struct Counter : quillomat::Settings::Listener
    {
        void settingsChanged() override
        {
            ++heard;
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        int heard = 0;
        bool onMessageThread = true;
    };

    Counter counter;
    auto& settings = processor->getEngine().getSettings();
    settings.addListener (&counter);

    restore (stateFromXml ("<QuillomatState zoomFactor=\"4\"/>"));
    processor->getEngine().getSettings().setVisualPrefs (0.5f, true);
    EXPECT_EQ (counter.heard, 2);

    std::thread host ([this] { restore (stateFromXml ("<QuillomatState zoomFactor=\"8\"/>")); });
    host.join();
    EXPECT_EQ (counter.heard, 2); // not on the host's thread

    settings.deliverPendingChanges();
    EXPECT_EQ (counter.heard, 3);
    EXPECT_TRUE (counter.onMessageThread);
    settings.removeListener (&counter);
}

TEST_F (State, TheReaperTipIsAskedForOnceOnTheFirstStartInReaper)
{
    const std::pair<const char*, bool> hosts[] = { { "Bitwig Studio", false }, { "REAPER", true }, { "Cockos reaper (x64)", true } };

    for (const auto& [host, reaper] : hosts)
    {
        create (host);
        prepare (1000.0);
        EXPECT_EQ (processor->runsInReaper(), reaper) << host;

        for (int start = 0; start < 3; ++start)
        {
            playHead.playing = true;
            feed (64, constant (0.0f));
            EXPECT_EQ (processor->consumeReaperHintRequest(), reaper && start == 0) << host << ", start " << start;
            playHead.playing = false;
            feed (64, constant (0.0f));
        }
    }
}
}
