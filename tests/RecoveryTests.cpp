// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Histories kept on disk, recovered in the window: the news of a session that ended
// unexpectedly, the list, a history shown in the view with its takes and time reference, the
// way back to live, and deleting one.

#include "ExportSupport.h"
#include "engine/HistoryFile.h"
#include "support/Eventually.h"

using namespace quillomat;
using namespace quillomat::test;

namespace
{
constexpr double historyRate = 48000.0;
constexpr std::int64_t historyTimelineStart = 96000; // where the host's transport played from
constexpr TakeSpan historyTake { 24000, 72000 };

class Recovery : public Export
{
protected:
    // Each test keeps its histories in a data folder of its own.
    void SetUp() override
    {
        originalData = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        dataHome = juce::File (juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp")).getNonexistentChildFile ("data", {});
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        Export::SetUp();
    }

    void TearDown() override
    {
        Export::TearDown();
        processor.reset();
        setenv ("XDG_DATA_HOME", originalData.toRawUTF8(), 1);
        dataHome.deleteRecursively();
    }

    juce::File historyFolder() const { return history::defaultFolder(); }

    // A history left by a host that is gone: two seconds of the numbered signal played from
    // the timeline's 2 s on, with one take; closed, or ended unexpectedly. Its id.
    juce::String leaveHistory (bool closed, const std::string& host, std::int64_t startedMs)
    {
        history::Header header;
        header.sampleRate = historyRate;
        header.ringSamples = (std::int64_t) historyRate * 120;
        header.startedMs = header.lastWrittenMs = startedMs;
        header.host = host;
        header.track = "Bass";
        juce::String why;
        auto writer = history::Writer::create (historyFolder(), header, why);
        EXPECT_NE (writer, nullptr) << why;

        if (writer == nullptr)
            return {};

        std::vector<float> frames;
        for (std::int64_t i = 0; i < 2 * (std::int64_t) historyRate; ++i)
            frames.insert (frames.end(), { numberedSample (0, i), numberedSample (1, i) });

        EXPECT_TRUE (writer->writeFrames (0, frames.data(), (int) frames.size() / 2));
        header.endPosition = (std::int64_t) frames.size() / 2;
        header.points = { { 0, historyTimelineStart, true } };
        header.takes = { historyTake };
        header.state = closed ? history::Header::State::closed : history::Header::State::recording;
        EXPECT_TRUE (writer->writeHeader (header));
        return writer->getFile().getFileNameWithoutExtension(); // closing lets go of the lock
    }

    RecoveryPanel& list() { return control<RecoveryPanel> ("recoveryPanel"); }
    HistoryBar& bar() { return control<HistoryBar> ("historyBar"); }

    // A press on the take mark listed at index.
    void pressMark (size_t index)
    {
        const auto column = view().getTakeMarkers().getMarks()[index].getStart() + 2;
        Mouse (*editor).click (atColumn (column, editor->getWaveformBounds().getY() + 3));
    }

    int rowOf (const juce::String& id)
    {
        for (size_t i = 0; i < list().getRows().size(); ++i)
            if (list().getRows()[i].id == id)
                return (int) i;
        return -1;
    }

    juce::String originalData;
    juce::File dataHome;
};
} // namespace

// The story of a crash: the window tells of it once, lists what is kept, shows the history
// that ended unexpectedly with its take marked, writes a take from it that is what was played
// where it was played, and goes back to live; the instance records all the while.
TEST_F (Recovery, AHistoryLeftByACrashIsToldOfShownDraggedOutFromAndLeft)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto crashed = leaveHistory (false, "Ardour", now - 60'000);
    const auto closed = leaveHistory (true, "REAPER", now - 3'600'000);
    prepare (44100.0);
    open();

    // Told of once: a second window of the same process says nothing more.
    ASSERT_TRUE (control<RecoveryNotice> ("recoveryNotice").isVisible());
    open();
    EXPECT_FALSE (control<RecoveryNotice> ("recoveryNotice").isVisible());
    editor.reset();
    open();
    EXPECT_FALSE (control<RecoveryNotice> ("recoveryNotice").isVisible());
    feedWhileTicking (44100, constant (0.25f));

    // The list, newest first, says when, which host, which track, how long and how it ended.
    editor->showKeptHistories();
    ASSERT_TRUE (list().isVisible());
    ASSERT_EQ (list().getRows().size(), 2u);
    EXPECT_EQ (list().getRows()[0].id, crashed);
    EXPECT_EQ (list().getRows()[1].id, closed);
    EXPECT_TRUE (list().getRows()[0].text.contains ("Ardour  -  Bass  -  0:02  -  ended unexpectedly")) << list().getRows()[0].text;
    EXPECT_TRUE (list().getRows()[1].text.contains ("REAPER  -  Bass  -  0:02  -  closed")) << list().getRows()[1].text;

    list().chooseRow (rowOf (crashed));
    press (button ("openHistory"));
    EXPECT_FALSE (list().isVisible());
    EXPECT_TRUE (view().isOnHistory());
    tick (4);
    EXPECT_TRUE (bar().isVisible());
    EXPECT_TRUE (bar().getDescription().contains ("Ardour")) << bar().getDescription();
    ASSERT_EQ (view().getTakeMarkers().getMarks().size(), 1u);

    // The ring records on while the history is shown.
    const auto recordedBefore = processor->getEngine().getRing().getWrittenSamples();
    feedWhileTicking (44100, constant (0.25f));
    EXPECT_EQ (processor->getEngine().getRing().getWrittenSamples(), recordedBefore + 44100);
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());

    // A press on the take's mark selects it in the history, which stays shown; a drag writes it.
    pressMark (0);
    EXPECT_TRUE (view().isOnHistory());
    const auto& selection = view().getSelection();
    ASSERT_TRUE (selection.exists);
    const auto first = (std::int64_t) selection.start; // the history fills the copy from index 0
    const int length = (int) (selection.end - selection.start + 1);
    EXPECT_GE (first, historyTake.start);
    EXPECT_LE (first + length, historyTake.end);
    EXPECT_GT (length, 40000);

    const auto file = dragOut();
    ASSERT_TRUE (file.existsAsFile());
    const auto samples = samplesOf (file, length);
    ASSERT_EQ (samples.size(), (size_t) length * 2);
    for (int i = 0; i < length; ++i)
        ASSERT_EQ (samples[(size_t) i * 2 + 1], numberedSample (1, first + i)) << i;

    const auto bext = readBext (file);
    ASSERT_TRUE (bext.has_value());
    EXPECT_EQ (bext->timeReference, (std::uint64_t) (historyTimelineStart + first));
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, historyRate);

    // A click on the view does not leave the history; "Back to live" does.
    Mouse (*editor).click (atColumn (50, 200));
    EXPECT_TRUE (view().isOnHistory());
    press (button ("backToLive"));
    tick (2);
    EXPECT_FALSE (view().isHeld());
    EXPECT_FALSE (bar().isVisible());
    EXPECT_EQ (view().getTakeMarkers().getMarks().size(), 0u);

    // The live view shows the live recording again: a held selection of it writes its audio.
    view().getSelectionLayer().clear();
    editor->getViewHold().holdByUser();
    tick (4);
    view().getSelectionLayer().select (0, 999);
    const auto live = exportSelection();
    ASSERT_TRUE (live.existsAsFile());
    EXPECT_EQ (samplesOf (live, 1)[0], 0.25f);
}

// "Delete" removes a kept history, the one shown too (the view goes back to live first); a
// file that is not a history this version reads is listed as such, can be deleted and cannot
// be opened; a history deleted behind the list's back cannot be opened, and the window says so.
TEST_F (Recovery, KeptHistoriesAreDeletedAndBadOnesAreRefusedPlainly)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto shown = leaveHistory (true, "Ardour", now - 1000);
    const auto gone = leaveHistory (true, "Ardour", now - 2000);
    historyFolder().getChildFile ("garbage" + juce::String (history::fileSuffix)).replaceWithText ("not a history");
    prepare (48000.0);
    open();
    EXPECT_FALSE (control<RecoveryNotice> ("recoveryNotice").isVisible()) << "nothing ended unexpectedly";

    editor->showPreferences();
    press (button ("keptHistories"));
    ASSERT_TRUE (list().isVisible());
    ASSERT_EQ (list().getRows().size(), 3u);
    const int garbage = rowOf ("garbage");
    ASSERT_GE (garbage, 0);
    EXPECT_FALSE (list().getRows()[(size_t) garbage].canOpen);
    EXPECT_TRUE (list().getRows()[(size_t) garbage].text.contains ("cannot be read")) << list().getRows()[(size_t) garbage].text;
    list().chooseRow (garbage);
    EXPECT_FALSE (button ("openHistory").isEnabled());
    press (button ("deleteHistory"));
    EXPECT_FALSE (historyFolder().getChildFile ("garbage" + juce::String (history::fileSuffix)).exists());
    ASSERT_EQ (list().getRows().size(), 2u);

    historyFolder().getChildFile (gone + history::fileSuffix).deleteFile();
    list().chooseRow (rowOf (gone));
    press (button ("openHistory"));
    EXPECT_FALSE (view().isHeld());
    EXPECT_TRUE (editor->getStatus().getMessage().startsWith ("The history cannot be opened")) << editor->getStatus().getMessage();

    list().chooseRow (rowOf (shown));
    press (button ("openHistory"));
    tick (2);
    ASSERT_TRUE (view().isOnHistory());
    press (button ("listHistories"));
    list().chooseRow (rowOf (shown));
    press (button ("deleteHistory"));
    EXPECT_FALSE (view().isHeld());
    EXPECT_FALSE (historyFolder().getChildFile (shown + history::fileSuffix).exists());
    EXPECT_EQ (list().getRows().size(), 0u);
    EXPECT_EQ (editor->getStatus().getMessage(), "History deleted");
}

// With nothing recorded live (an instance never prepared, as the recorder without an audio
// device), the way back from a kept history shows nothing: none of the history's audio, marks
// or time reference is left behind as if it were the live recording.
TEST_F (Recovery, TheWayBackToARingThatHoldsNothingLeavesNothingOfTheHistory)
{
    const auto id = leaveHistory (false, "Ardour", juce::Time::currentTimeMillis());
    open();
    editor->showKeptHistories();
    list().chooseRow (rowOf (id));
    press (button ("openHistory"));
    tick (4);
    ASSERT_TRUE (view().isOnHistory());
    ASSERT_EQ (view().getTakeMarkers().getMarks().size(), 1u);

    // A double click shows it whole and stays on it.
    Mouse (*editor).click (atColumn (300, 200), 2);
    EXPECT_TRUE (view().isOnHistory());

    press (button ("backToLive"));
    tick (2);
    EXPECT_FALSE (view().isHeld());
    EXPECT_EQ (view().getTakeMarkers().getMarks().size(), 0u);
    EXPECT_EQ (view().getVisibleSamples(), 0);

    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (0, 999);
    EXPECT_FALSE (editor->getTakeFiles().exportSelection());
}

// A history that cannot be kept (its folder cannot be made: a file stands where it goes) stops,
// not the recording, and the window says so over the waveform, and why.
TEST_F (Recovery, TheWindowSaysWhenTheHistoryIsNotKeptAndWhy)
{
    processor.reset();
    dataHome.getChildFile ("Quillomat").create(); // a file, not a folder
    create();
    prepare (48000.0);
    open();
    feedWhileTicking (48000, constant (0.25f));

    const auto saysWhy = [&]
    {
        tick();
        return view().getNotice().startsWith ("Recording, but the history is not kept on disk: the folder ");
    };
    ASSERT_TRUE (support::eventually (saysWhy)) << view().getNotice();
    EXPECT_TRUE (view().getNotice().contains ("cannot be made")) << view().getNotice();
    EXPECT_EQ (processor->getEngine().getRing().getWrittenSamples(), 48000);
}
