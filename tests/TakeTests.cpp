// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Takes that last and know where they were played: the takes folder and where a take goes when
// it cannot be written there, the formats, the Broadcast Wave time reference, the marks of the
// recent takes, and the selection's menu and keys.

#include "ExportSupport.h"
#include "support/Eventually.h"
#include "support/MessagePump.h"

#include <unistd.h>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
bool isRoot() { return geteuid() == 0; }

class Takes : public Export
{
protected:
    // Plays numSamples as a host does, its play head running on from a timeline sample.
    void playFrom (juce::int64 timeline, int numSamples)
    {
        playHead.playing = true;

        for (int done = 0; done < numSamples; done += 512)
        {
            const int n = std::min (512, numSamples - done);
            playHead.samplePosition = timeline + done;
            auto block = makeBlock (2, n, takeSample, streamIndex);
            process (block);
            streamIndex += n;
        }
    }

    void stopFor (int numSamples)
    {
        playHead.playing = false;
        feed (numSamples, takeSample);
    }

    void chooseFormat (TakeFormat format) { processor->getEngine().getSettings().setTakeFormat (format); }
};

// The time reference is where the selection's first sample was played on the host's timeline,
// through a loop, a stop and a locate; a selection that begins while the transport was
// stopped has none, and no "bext" chunk at all.
TEST_F (Takes, AWavSaysWhereOnTheTimelineItsFirstSampleWasPlayed)
{
    prepare (48000.0);
    open();
    click (button (SleekLookAndFeel::playbackCaptureId)); // capture off: every block is recorded

    stopFor (4800);           // 0..4799
    playFrom (96'000, 24'000); // 4800..28799
    playFrom (90'000, 12'000); // 28800..40799: the loop jumped back
    stopFor (2400);           // 40800..43199
    playFrom (480'000, 9600); // 43200..52799: located and played again

    const std::pair<int, std::optional<std::uint64_t>> cases[] = {
        { 0, std::nullopt }, { 4800, 96'000 },       { 20'000, 111'200 }, { 28'800, 90'000 },
        { 30'000, 91'200 },  { 41'000, std::nullopt }, { 43'200, 480'000 }, { 50'000, 486'800 },
    };

    for (const auto& [first, expected] : cases)
    {
        const auto file = exportOf (first, first + 99);
        ASSERT_TRUE (file.existsAsFile()) << first;
        const auto bext = readBext (file);
        ASSERT_EQ (bext.has_value(), expected.has_value()) << first;

        if (bext.has_value())
        {
            EXPECT_EQ (bext->timeReference, *expected) << first;
            EXPECT_EQ (bext->originator, "Quillomat");
        }

        EXPECT_EQ (readWithSox (file).frames, 100) << first; // still a plain WAV to any reader
    }
}

// A count-in before the timeline's zero: a take whose first sample was played before zero has
// no place a time reference can hold, and carries none; one from zero on carries its exact one.
TEST_F (Takes, ATakeFromBeforeTheTimelinesZeroCarriesNoTimeReference)
{
    prepare (48000.0);
    open();
    click (button (SleekLookAndFeel::playbackCaptureId)); // capture off: every block is recorded

    playFrom (-96'000, 192'000); // ring 0..191999 is timeline -96000..95999

    const std::pair<int, std::optional<std::uint64_t>> cases[] = {
        { 0, std::nullopt }, { 95'000, std::nullopt }, { 95'999, std::nullopt },
        { 96'000, 0 },       { 97'000, 1000 },         { 150'000, 54'000 },
    };

    for (const auto& [first, expected] : cases)
    {
        const auto file = exportOf (first, first + 99);
        ASSERT_TRUE (file.existsAsFile()) << first;
        const auto bext = readBext (file);
        ASSERT_EQ (bext.has_value(), expected.has_value()) << first;
        EXPECT_EQ (bext.value_or (Bext {}).timeReference, expected.value_or (0)) << first;
    }
}

// Playback Capture's own take, dragged out, lands where it was played.
TEST_F (Takes, ACapturedTakeCarriesItsPlaceOnTheTimeline)
{
    prepare (48000.0);
    open();
    feedWhileTicking (4800, constant (0.0f));
    playFrom (1'234'567, 48'000);
    playHead.playing = false;
    feed (512, constant (0.0f));
    tick();

    const auto& selection = view().getSelection();
    ASSERT_TRUE (selection.exists);
    const auto bext = readBext (dragOut());
    ASSERT_TRUE (bext.has_value());
    EXPECT_EQ (bext->timeReference, (std::uint64_t) (1'234'567 + selection.start - 4800));
}

// Each format, read back by sox (and FLAC tested by flac itself), holds the fed audio within
// its precision.
TEST_F (Takes, EachFormatHoldsTheAudioWithinItsPrecision)
{
    struct Case
    {
        TakeFormat format;
        const char* extension;
        const char* encoding;
        int bits;
        float tolerance;
    };

    const Case cases[] = {
        { TakeFormat::wavFloat32, ".wav", "Floating Point PCM", 32, 0.0f },
        { TakeFormat::wav24, ".wav", "Signed Integer PCM", 24, 1.0f / 8'388'608.0f },
        { TakeFormat::wav16, ".wav", "Signed Integer PCM", 16, 1.0f / 32'768.0f },
        { TakeFormat::flac24, ".flac", "FLAC", 24, 1.0f / 8'388'608.0f },
    };

    prepare (44100.0);
    open();
    feedWhileTicking (100'000, takeSample);

    for (const auto& c : cases)
    {
        chooseFormat (c.format);
        const auto file = exportOf (1000, 50'999);
        ASSERT_TRUE (file.existsAsFile()) << c.extension << c.bits;
        EXPECT_EQ (file.getFileExtension(), c.extension);
        EXPECT_EQ (file.getParentDirectory(), folder);

        const auto read = readWithSox (file);
        EXPECT_EQ (read.encoding, c.encoding) << c.bits;
        EXPECT_EQ (run ({ "soxi", "-b", file.getFullPathName() }).getIntValue(), c.bits);
        EXPECT_EQ (read.rate, 44100);
        ASSERT_EQ (read.frames, 50'000) << c.encoding;

        const auto fed = expected (1000, 50'999, ringSize(), ChannelMode::stereo);
        ASSERT_EQ (read.samples.size(), fed.size());
        float worst = 0.0f;

        for (size_t i = 0; i < fed.size(); ++i)
            worst = std::max (worst, std::abs (read.samples[i] - fed[i]));

        EXPECT_LE (worst, c.tolerance) << c.encoding << " " << c.bits;

        if (c.format == TakeFormat::flac24)
        {
            juce::ChildProcess flac;
            ASSERT_TRUE (flac.start (juce::StringArray { "flac", "-t", "-s", file.getFullPathName() }));
            ASSERT_TRUE (flac.waitForProcessToFinish (180'000));
            EXPECT_EQ (flac.getExitCode(), 0u);
        }
    }
}

// Integer formats cannot hold what is not a number or past full scale: silence and full scale.
TEST_F (Takes, IntegerFormatsWriteSilenceForNaNAndFullScaleForInfinity)
{
    const float oddities[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 2.0f, 0.25f };
    prepare (48000.0);
    open();
    feedWhileTicking (512, [&] (int, int i) { return oddities[i % 5]; });

    chooseFormat (TakeFormat::wav24);
    const auto read = readWithSox (exportOf (0, 4));
    ASSERT_EQ (read.samples.size(), 10u);
    const float wanted[] = { 0.0f, 1.0f, -1.0f, 1.0f, 0.25f };

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (read.samples[(size_t) (2 * i)], wanted[i], 1.0e-6f) << i;
}

// A takes folder that is missing is made; one that cannot be made, is read-only or fills up
// sends the take to the temporary folder, leaving nothing half written behind.
TEST_F (Takes, ATakesFolderThatCannotBeWrittenSendsTheTakeToTheTemporaryFolder)
{
    prepare (48000.0);
    open();
    feedWhileTicking (60'000, takeSample);
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The default folder, in the run's own home, is made at the first take.
    processor->getEngine().getSettings().setTakesFolder ({});
    const auto music = Settings::defaultTakesFolder();
    EXPECT_EQ (music.getFileName(), "Quillomat");
    music.deleteRecursively();
    const auto first = exportOf (0, 47'999);
    EXPECT_EQ (first.getParentDirectory(), music);
    music.deleteRecursively();

    const auto nested = folder.getChildFile ("not/there/yet");
    processor->getEngine().getSettings().setTakesFolder (nested);
    EXPECT_EQ (exportOf (0, 47'999).getParentDirectory(), nested);

    const auto blocked = folder.getChildFile ("blocked");
    blocked.replaceWithText ("a file where the folder should be");
    processor->getEngine().getSettings().setTakesFolder (blocked.getChildFile ("takes"));
    const auto fallback = exportOf (0, 47'999);
    EXPECT_EQ (fallback.getParentDirectory(), temporary);
    EXPECT_EQ (readWithSox (fallback).frames, 48'000);

    if (! isRoot())
        GTEST_SKIP() << "read-only and full folders need a small file system, which needs root";

    for (const bool readOnly : { true, false })
    {
        const auto mountPoint = folder.getChildFile (readOnly ? "read-only" : "full");
        SmallFileSystem disk (mountPoint, readOnly);
        ASSERT_TRUE (disk.isMounted());
        processor->getEngine().getSettings().setTakesFolder (mountPoint);

        const auto file = exportOf (0, 47'999); // about 375 KiB, on a 64 KiB file system
        EXPECT_EQ (file.getParentDirectory(), temporary) << readOnly;
        EXPECT_EQ (readWithSox (file).frames, 48'000) << readOnly;
        EXPECT_TRUE (mountPoint.findChildFiles (juce::File::findFiles, false).isEmpty()) << readOnly;
    }
}

// The same selection in the same channel mode and format is written once; another format is a
// file of its own.
TEST_F (Takes, DraggingTheSameTakeAgainReusesItsFile)
{
    recordTake (48000.0, 1000, 24'000);
    const auto first = dragOut();
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (dragOut(), first);

    chooseFormat (TakeFormat::flac24);
    const auto flac = dragOut();
    EXPECT_EQ (flac.getFileName(), "QuillomatExport.flac");
    EXPECT_EQ (dragOut(), flac);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
}

//==============================================================================
class TakeMarks : public Takes
{
protected:
    void SetUp() override
    {
        Takes::SetUp();
        prepare (1000.0); // a ring of 120,000 samples
        open();
    }

    // A take played and stopped; the window holds it, as it does every take. Its selection.
    WaveformView::Selection playTake (int quietBefore, int length)
    {
        clearSelectionAndGoLive();
        feedWhileTicking (quietBefore, constant (0.0f));
        playHead.playing = true;
        feedWhileTicking (length, constant (0.5f));
        playHead.playing = false;
        feed (64, constant (0.0f));
        tick();
        return view().getSelection();
    }

    const TakeMarkers& marks() { return view().getTakeMarkers(); }

    // Esc lets go of the take the window holds; the view is live again.
    void clearSelectionAndGoLive()
    {
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        tick();
    }

    // A press on the mark listed at index.
    void pressMark (size_t index)
    {
        const auto column = marks().getMarks()[index].getStart() + 2;
        Mouse (*editor).click (atColumn (column, editor->getWaveformBounds().getY() + 3));
    }
};

TEST_F (TakeMarks, RecentTakesAreMarkedAndAPressHoldsTheViewOnOne)
{
    const auto first = playTake (2000, 3000);
    const auto second = playTake (2000, 4000);
    const auto third = playTake (2000, 5000);
    ASSERT_TRUE (first.exists && second.exists && third.exists);
    ASSERT_EQ (marks().getMarks().size(), 3u);

    // Newest first, left to right in time.
    EXPECT_LT (marks().getMarks()[2].getStart(), marks().getMarks()[1].getStart());
    EXPECT_LT (marks().getMarks()[1].getStart(), marks().getMarks()[0].getStart());

    clearSelectionAndGoLive();
    pressMark (2);
    EXPECT_TRUE (view().isHeld());
    EXPECT_EQ (view().getSelection().start, first.start);
    EXPECT_EQ (view().getSelection().end, first.end);

    pressMark (0);
    EXPECT_EQ (view().getSelection().start, third.start);
    EXPECT_EQ (view().getSelection().end, third.end);
    EXPECT_TRUE (dragOut().existsAsFile());
}

TEST_F (TakeMarks, MarksGoWhenTheirAudioIsOverwrittenClearedOrResized)
{
    playTake (2000, 3000); // the oldest starts near 2,000
    playTake (2000, 3000);
    clearSelectionAndGoLive();
    ASSERT_EQ (marks().getMarks().size(), 2u);

    feedWhileTicking (120'000 - 10'000 + 2500, constant (0.1f)); // over the first take's start
    EXPECT_EQ (marks().getMarks().size(), 1u);

    click (control<juce::Button> ("refresh"));
    tick();
    EXPECT_TRUE (marks().getMarks().empty());

    playTake (100, 2000);
    clearSelectionAndGoLive();
    ASSERT_EQ (marks().getMarks().size(), 1u);
    processor->getEngine().setBufferLengthSeconds (300.0);
    tick (2);
    EXPECT_TRUE (marks().getMarks().empty());
}

TEST_F (TakeMarks, OnlyTheLastSixteenTakesAreMarked)
{
    for (int t = 0; t < 20; ++t)
        playTake (500, 1000);

    clearSelectionAndGoLive();
    EXPECT_EQ (marks().getMarks().size(), TakeDetector::historyLength);
}

//==============================================================================
// The way out when a drag does not work: the selection's menu and keys.
class TakeMenu : public Takes
{
protected:
    using Action = quillomat::TakeFiles::Action;

    static bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

    static juce::KeyPress command (char letter) { return juce::KeyPress (letter, juce::ModifierKeys::commandModifier, 0); }

    // Closes any menu still open (one dismissed goes only once its message is handled).
    static void closeMenus()
    {
        for (int step = 0; step < 100 && juce::PopupMenu::dismissAllActiveMenus(); ++step)
            support::dispatchPendingMessages();
    }

    juce::String said() { return editor->getStatus().isVisible() ? editor->getStatus().getMessage() : juce::String(); }

    juce::StringArray savedFiles() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "QuillomatExport*"))
            names.add (file.getFileName());
        return names;
    }
};

TEST_F (TakeMenu, ARightClickOnTheSelectionOffersItsActionsAndKeepsIt)
{
    recordTake (48000.0, 1000, 24'000);
    const auto menu = quillomat::TakeFiles::selectionMenu();
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (! item.getItem().isSeparator)
            items.add (item.getItem().text);

    EXPECT_EQ (items, juce::StringArray ({ "Save to takes folder", "Copy file path", "Show in file manager", "Clear selection" }));

    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display for the menu: the test take_menu_in_xvfb runs it";

    closeMenus();
    Mouse mouse (*editor);
    mouse.down (atColumn (2), juce::ModifierKeys::rightButtonModifier); // off the selection: no menu
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    mouse.down (onSelection(), juce::ModifierKeys::rightButtonModifier);
    mouse.up (onSelection());
    EXPECT_TRUE (view().getSelection().exists); // no longer cleared by the click itself
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

// "Save to takes folder" and Ctrl+S write the take once and say where it is.
TEST_F (TakeMenu, SavingWritesTheTakeOnceAndSaysWhere)
{
    recordTake (48000.0, 1000, 24'000);
    editor->getTakeFiles().actOnSelection (Action::save);
    EXPECT_EQ (savedFiles(), juce::StringArray ({ "QuillomatExport.wav" }));
    EXPECT_EQ (said(), "Saved QuillomatExport.wav in " + folder.getFullPathName());

    tick (StatusToast::ticksShown);
    EXPECT_EQ (said(), "");

    EXPECT_TRUE (editor->keyPressed (command ('s')));
    EXPECT_EQ (savedFiles(), juce::StringArray ({ "QuillomatExport.wav" }));
    EXPECT_EQ (said(), "Saved QuillomatExport.wav in " + folder.getFullPathName());

    // Where the takes folder cannot be written, the take is saved all the same, and the window
    // says where.
    const auto blocked = folder.getChildFile ("blocked");
    blocked.replaceWithText ("a file");
    processor->getEngine().getSettings().setTakesFolder (blocked.getChildFile ("takes"));
    EXPECT_TRUE (editor->keyPressed (command ('S')));
    EXPECT_EQ (said(), "Saved QuillomatExport2.wav in the temporary folder " + folder.getFullPathName()
                           + " (the takes folder cannot be written)");
}

TEST_F (TakeMenu, ALongTakeIsSavedOnceItIsWritten)
{
    selectALongTake();
    editor->getTakeFiles().actOnSelection (Action::save);
    EXPECT_EQ (said(), "");

    ASSERT_TRUE (support::eventually ([&]
    {
        tick();
        return ! view().getSelectionLayer().getExportProgress().has_value();
    }));

    EXPECT_EQ (said(), "Saved QuillomatExport.wav in " + folder.getFullPathName());
    EXPECT_EQ (readWithSox (folder.getChildFile ("QuillomatExport.wav")).frames, 3'000'000);
}

// "Show in file manager" opens the takes folder with the desktop's opener (a stand-in here).
TEST_F (TakeMenu, ShowingTheTakeOpensItsFolder)
{
    const auto bin = folder.getChildFile ("bin");
    const auto opened = folder.getChildFile ("opened.txt");
    bin.createDirectory();
    // The stand-in names its file only once the line is in it.
    bin.getChildFile ("xdg-open").replaceWithText ("#!/bin/sh\necho \"$1\" > '" + opened.getFullPathName() + ".part' && mv '"
                                                       + opened.getFullPathName() + ".part' '" + opened.getFullPathName() + "'\n",
                                                   false, false, "\n");
    bin.getChildFile ("xdg-open").setExecutePermission (true);
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    recordTake (48000.0, 1000, 24'000);
    editor->getTakeFiles().actOnSelection (Action::reveal);

    const bool wasOpened = support::eventually ([&] { return opened.existsAsFile(); });
    setenv ("PATH", path.toRawUTF8(), 1);
    ASSERT_TRUE (wasOpened);
    EXPECT_EQ (opened.loadFileAsString().trim(), folder.getFullPathName());
    EXPECT_EQ (said(), "Showing QuillomatExport.wav in " + folder.getFullPathName());
}

// "Clear selection" clears only the selection; Esc then lets go of the held view too.
TEST_F (TakeMenu, ClearingTheSelectionKeepsTheViewHeld)
{
    recordTake (48000.0, 1000, 24'000);
    ASSERT_TRUE (view().isHeld());
    editor->getTakeFiles().actOnSelection (Action::clearSelection);
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_TRUE (view().isHeld());
    EXPECT_TRUE (savedFiles().isEmpty());

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (view().isHeld());

    // Without a selection Ctrl+S and Ctrl+C are the host's, and nothing is written.
    EXPECT_FALSE (editor->keyPressed (command ('s')));
    EXPECT_FALSE (editor->keyPressed (command ('c')));
    EXPECT_TRUE (savedFiles().isEmpty());
}

// Through the real menu on a real display: the right click opens it, the keys pick "Copy file
// path", and the path is on the clipboard.
TEST_F (TakeMenu, CopyingThePathPutsItOnTheClipboard)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display for the menu and the clipboard: the test take_menu_in_xvfb runs it";

    recordTake (48000.0, 1000, 24'000);
    EXPECT_TRUE (editor->keyPressed (command ('c')));
    const auto file = folder.getChildFile ("QuillomatExport.wav");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), file.getFullPathName());
    EXPECT_EQ (said(), "Copied the path of QuillomatExport.wav in " + folder.getFullPathName());

    juce::SystemClipboard::copyTextToClipboard ("something else");
    closeMenus();
    Mouse (*editor).down (onSelection(), juce::ModifierKeys::rightButtonModifier);
    auto& desktop = juce::Desktop::getInstance();
    ASSERT_GT (desktop.getNumComponents(), 0);
    auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);

    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menu->keyPressed (juce::KeyPress (key));

    support::eventually ([&]
    {
        support::dispatchPendingMessages();
        return juce::SystemClipboard::getTextFromClipboard() == file.getFullPathName();
    });

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), file.getFullPathName());
}
} // namespace
