// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EditorSupport.h"
#include "support/Eventually.h"
#include "support/LowMemory.h"

#include <sys/stat.h>

#include <set>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
constexpr int twoMinutesAt48k = 5'760'000;

juce::MemoryBlock stateFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), data);
    return data;
}

class Editor : public EditorTest
{
protected:
    void restore (const juce::String& xmlText)
    {
        const auto state = stateFromXml (xmlText);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }
};

TEST_F (Editor, OpensAtTheSavedSizeWithinTheWindowLimits)
{
    const std::tuple<int, int, int, int> cases[] = {
        { 900, 420, 900, 420 },
        { 500, 2000, 600, 1350 },
        { 99999, -5, 2400, 300 },
    };

    for (const auto& [savedWidth, savedHeight, width, height] : cases)
    {
        editor.reset(); // closing hands its own size back
        processor->getEngine().getSettings().setEditorSize (savedWidth, savedHeight);
        open();
        EXPECT_EQ (editor->getWidth(), width) << savedWidth << "x" << savedHeight;
        EXPECT_EQ (editor->getHeight(), height) << savedWidth << "x" << savedHeight;
    }
}

TEST_F (Editor, ClosingHandsTheWindowSizeToTheProcessorAndThePreferences)
{
    open().setSize (1200, 640);
    editor.reset();

    EXPECT_EQ (settings().editorWidth, 1200);
    EXPECT_EQ (settings().editorHeight, 640);

    juce::PropertiesFile prefs (QuillomatAudioProcessor::getPreferencesOptions());
    EXPECT_EQ (prefs.getIntValue ("editorWidth"), 1200);
    EXPECT_EQ (prefs.getIntValue ("editorHeight"), 640);
}

TEST_F (Editor, OpeningSwitchesCaptureOnAndResumesTheLiveView)
{
    processor->getEngine().getTakes().setEnabled (false);
    processor->getEngine().getTakes().setFrozen (true);

    open();

    EXPECT_TRUE (processor->getEngine().getTakes().isEnabled());
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_TRUE (button ("playbackCapture").getToggleState());
    EXPECT_EQ (button ("freeze").getButtonText(), "Freeze");
}

TEST_F (Editor, ControlsStartWithTheirTextsRangesAndTheSavedSettings)
{
    processor->getEngine().getSettings().setZoomFactor (2.5f);
    processor->getEngine().getSettings().setAmpScale (1.75f);
    processor->getEngine().getSettings().setVisualPrefs (0.25f, true);
    open();

    EXPECT_EQ (button ("freeze").getButtonText(), "Freeze");
    EXPECT_FALSE (button ("freeze").getToggleState());
    EXPECT_EQ (button ("mid").getButtonText(), "M");
    EXPECT_EQ (button ("side").getButtonText(), "S");
    EXPECT_EQ (button ("stereo").getButtonText(), "L+R");
    EXPECT_TRUE (button ("stereo").getToggleState());
    EXPECT_FALSE (button ("mid").getToggleState());
    EXPECT_EQ (button ("playbackCapture").getTooltip(), "Playback Capture");
    EXPECT_EQ (control<juce::DrawableButton> ("refresh").getTooltip(), "Refresh");
    EXPECT_NE (control<juce::DrawableButton> ("refresh").getNormalImage(), nullptr);

    auto& zoom = slider ("zoom");
    EXPECT_EQ (zoom.getMinimum(), 1.0);
    EXPECT_EQ (zoom.getMaximum(), 64.0);
    EXPECT_DOUBLE_EQ (zoom.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (zoom.getValue(), 2.5);
    EXPECT_FLOAT_EQ (view().getZoom(), 2.5f);
    EXPECT_EQ (slider ("amp").getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_DOUBLE_EQ (slider ("amp").getValue(), 1.75);
    EXPECT_EQ (slider ("amp").getDoubleClickReturnValue(), 1.0);

    EXPECT_TRUE (view().getShowGrid());
    EXPECT_TRUE (control<juce::ToggleButton> ("grid").getToggleState());
    EXPECT_DOUBLE_EQ (slider ("hue").getValue(), 0.25);
    EXPECT_EQ (view().getColour(), juce::Colour (0xff66ccff).withRotatedHue (0.25f));
    EXPECT_EQ (control<juce::Label> ("hueLabel").getText(), "Color Hue");
    EXPECT_EQ (control<juce::Label> ("bufferLengthLabel").getText(), "Buffer length");
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (Editor, TheBufferLengthBoxShowsAndSetsTheSavedLength)
{
    const std::pair<double, int> shown[] = { { 120.0, 1 }, { 239.0, 1 }, { 240.0, 2 }, { 300.0, 2 }, { 540.0, 3 }, { 600.0, 3 } };

    for (const auto& [seconds, id] : shown)
        EXPECT_EQ (bufferLengthItemFor (seconds), id) << seconds;

    for (const double seconds : { 120.0, 300.0, 600.0 })
    {
        processor->getEngine().setBufferLengthSeconds (seconds);
        open();
        EXPECT_EQ (control<juce::ComboBox> ("bufferLength").getSelectedId(), bufferLengthItemFor (seconds)) << seconds;
    }

    prepare (48000.0);
    open();
    auto& box = control<juce::ComboBox> ("bufferLength");
    EXPECT_EQ (box.getItemText (1), "5 minutes");

    const std::pair<int, double> chosen[] = { { 2, 300.0 }, { 3, 600.0 }, { 1, 120.0 } };

    for (const auto& [id, seconds] : chosen)
    {
        box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (settings().bufferSeconds, seconds) << id;
        EXPECT_EQ (ringSize(), (int) (seconds * 48000.0)) << id;
    }
}

TEST_F (Editor, ThePreferencesPanelOpensFromTheLogoAndClosesWithEscOrAPressOutside)
{
    open();
    Mouse mouse (*editor);

    mouse.click (quillomat::layout::toolbar (editor->getLocalBounds()).logo.getCentre());
    ASSERT_TRUE (panel().isVisible());
    EXPECT_EQ (editor->getPreferencesPanelBounds(), juce::Rectangle<int> (150, 70, 600, 280));

    mouse.click ({ 400, 300 }); // inside the panel, on no control: swallowed
    EXPECT_TRUE (panel().isVisible());

    mouse.click ({ 20, 20 }); // outside: closes, and does nothing else
    EXPECT_FALSE (panel().isVisible());
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());

    editor->showPreferences();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel().isVisible());

    // With the panel closed and nothing to clear, Esc goes to the host; other keys always do.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a')));
}

TEST_F (Editor, TheHueAndGridControlsChangeTheWindowAndThePreferences)
{
    open();
    editor->showPreferences();

    slider ("hue").setValue (-0.5, juce::sendNotificationSync);
    EXPECT_EQ (view().getColour(), juce::Colour (0xff66ccff).withRotatedHue (-0.5f));
    EXPECT_FLOAT_EQ (settings().hueOffset, -0.5f);

    click (control<juce::ToggleButton> ("grid"));
    EXPECT_TRUE (view().getShowGrid());
    EXPECT_TRUE (settings().showGrid);

    // The preferences file follows once the changes have settled.
    EXPECT_FALSE (juce::PropertiesFile (QuillomatAudioProcessor::getPreferencesOptions()).getBoolValue ("showGrid"));
    tick (SettingsBinding::ticksBeforeSaving);

    juce::PropertiesFile prefs (QuillomatAudioProcessor::getPreferencesOptions());
    EXPECT_TRUE (prefs.getBoolValue ("showGrid"));

    slider ("amp").setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings().ampScale, 3.0f);
    EXPECT_FLOAT_EQ (view().getAmpScale(), 3.0f);

    click (button ("side"));
    EXPECT_EQ (view().getChannelMode(), ChannelMode::side);
    EXPECT_FALSE (button ("stereo").getToggleState());
    click (button ("mid"));
    EXPECT_EQ (view().getChannelMode(), ChannelMode::mid);
    EXPECT_FALSE (button ("side").getToggleState());
}

// "Keep history on disk" switches the history and the preferences file at once, and the note
// beside it says where the history goes or that nothing is written.
TEST_F (Editor, TheHistoryToggleKeepsOrStopsTheHistoryAndSaysWhere)
{
    open();
    editor->showPreferences();
    auto& toggle = control<juce::ToggleButton> ("keepHistory");
    const auto folder = processor->getEngine().getHistory().getFolder().getFullPathName();
    EXPECT_TRUE (toggle.getToggleState());
    tick();
    EXPECT_EQ (control<juce::Label> ("historyNote").getText(), "In " + folder);

    click (toggle);
    EXPECT_FALSE (processor->getEngine().getSettings().getHistoryPrefs().keep);
    EXPECT_FALSE (juce::PropertiesFile (QuillomatAudioProcessor::getPreferencesOptions()).getBoolValue ("keepHistory", true));

    // The writer's thread takes it up at its next turn.
    ASSERT_TRUE (support::eventually ([&] { return processor->getEngine().getHistory().getStatus().kind == HistoryRecorder::Status::Kind::off; }));

    tick();
    EXPECT_EQ (control<juce::Label> ("historyNote").getText(), "Off: nothing is written. Kept histories stay in " + folder);

    click (toggle);
    EXPECT_TRUE (processor->getEngine().getSettings().getHistoryPrefs().keep);
}

// A state the host restores while the window is open shows in it at once: zoom, amplitude,
// grid, hue and buffer length.
TEST_F (Editor, AnOpenWindowShowsARestoredState)
{
    open();
    restore ("<QuillomatState zoomFactor=\"8\" ampScale=\"2\" hueOffset=\"0.5\" showGrid=\"1\" bufferSeconds=\"300\"/>");

    EXPECT_DOUBLE_EQ (slider ("zoom").getValue(), 8.0);
    EXPECT_FLOAT_EQ (view().getZoom(), 8.0f);
    EXPECT_DOUBLE_EQ (slider ("amp").getValue(), 2.0);
    EXPECT_FLOAT_EQ (view().getAmpScale(), 2.0f);
    EXPECT_DOUBLE_EQ (slider ("hue").getValue(), 0.5);
    EXPECT_EQ (view().getColour(), juce::Colour (0xff66ccff).withRotatedHue (0.5f));
    EXPECT_TRUE (control<juce::ToggleButton> ("grid").getToggleState());
    EXPECT_TRUE (view().getShowGrid());
    EXPECT_EQ (control<juce::ComboBox> ("bufferLength").getSelectedId(), 2);

    // A host may restore on a thread of its own: the window shows it by its next tick.
    std::thread host ([this] { restore ("<QuillomatState zoomFactor=\"16\" ampScale=\"0.5\"/>"); });
    host.join();
    tick();
    EXPECT_DOUBLE_EQ (slider ("zoom").getValue(), 16.0);
    EXPECT_DOUBLE_EQ (slider ("amp").getValue(), 0.5);
    EXPECT_FALSE (view().getShowGrid());
}

// The channel mode shows at once, also while the view is held and nothing else redraws it.
TEST_F (Editor, ChangingTheChannelModeRedrawsAHeldView)
{
    prepare (48000.0);
    open();
    feedWhileTicking (100'000, constant (0.25f)); // identical channels: no side signal
    editor->getViewHold().holdByUser();
    paintComponent (*editor);
    ASSERT_LT (view().getPicture().topEdge[400], 0.5f);

    click (button ("side"));
    paintComponent (*editor);
    EXPECT_EQ (view().getPicture().topEdge[400], 0.5f);

    click (button ("stereo"));
    paintComponent (*editor);
    EXPECT_LT (view().getPicture().topEdge[400], 0.5f);
}

// The window copies only the newest audio on each tick; a window opened on a recording fills
// in what was recorded before it within a few ticks, and draws it.
TEST_F (Editor, AWindowOpenedOnARecordingShowsItsHistory)
{
    const std::pair<const char*, int> cases[] = {
        { "a ring still filling", 300'000 },
        { "a full ring, wrapped", twoMinutesAt48k + 100'000 },
    };

    for (const auto& [name, recorded] : cases)
    {
        restart();
        prepare (48000.0);
        feed (recorded, constant (0.5f), 8192);

        open();
        tick (12); // half a million samples a tick

        // The oldest audio, at the left edge at zoom 1, is drawn.
        paintComponent (*editor);
        EXPECT_LT (view().getPicture().topEdge[5], 0.4f) << name;
    }
}

// The live view: the zoom window of the ring, limited to what is recorded, ending at the
// newest sample.
TEST_F (Editor, TheLiveViewFollowsZoomAndTheRecordedAudio)
{
    prepare (48000.0);
    processor->getEngine().getSettings().setZoomFactor (64.0f);
    open();

    tick();
    EXPECT_EQ (view().getVisibleSamples(), twoMinutesAt48k / 64); // nothing recorded yet: the window itself
    EXPECT_EQ (view().getViewStart(), 0);

    feedWhileTicking (50'000, constant (0.25f));
    EXPECT_EQ (view().getVisibleSamples(), 50'000); // fewer recorded than the window
    EXPECT_EQ (view().getViewStart(), 0);

    feedWhileTicking (50'000, constant (0.25f));
    EXPECT_EQ (view().getVisibleSamples(), 90'000);
    EXPECT_EQ (view().getViewStart(), 100'000 - 90'000);

    slider ("zoom").setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (view().getVisibleSamples(), 100'000); // the ring is still filling
    tick();
    EXPECT_EQ (view().getVisibleSamples(), 100'000);

    feedWhileTicking (twoMinutesAt48k, constant (0.25f));
    EXPECT_EQ (view().getVisibleSamples(), twoMinutesAt48k);
    EXPECT_EQ (view().getViewStart(), writePosition());
}

TEST_F (Editor, FreezingHoldsTheSpanTheLiveViewShowed)
{
    prepare (48000.0);
    processor->getEngine().getSettings().setZoomFactor (4.0f);
    open();

    feedWhileTicking (twoMinutesAt48k + 10, constant (0.25f));
    ASSERT_EQ (writePosition(), 10);

    click (button ("freeze"));
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_EQ (button ("freeze").getButtonText(), "Resume");
    EXPECT_EQ (view().getVisibleSamples(), 1'440'000);
    EXPECT_EQ (view().getFrozenViewStart(), 4'320'010);
    EXPECT_EQ (view().getFrozenWritePosition(), 10);
    EXPECT_EQ (view().getFreezeFlashTicks(), 12);

    // Frozen, the window stops copying and the view stays put.
    feed (10'000, constant (0.5f));
    tick (3);
    EXPECT_EQ (view().getViewStart(), 4'320'010);
    EXPECT_EQ (view().getFreezeFlashTicks(), 9);

    // Resuming clears the selection and goes live again.
    view().getSelectionLayer().select (100, 200);
    click (button ("freeze"));
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_EQ (button ("freeze").getButtonText(), "Freeze");
    EXPECT_FALSE (view().getSelection().exists);
    tick();
    EXPECT_EQ (view().getViewStart(), (writePosition() - 1'440'000 + twoMinutesAt48k) % twoMinutesAt48k);
}

// A live picture moves on by whole columns, and only what new audio changed is drawn again: a
// full ring of a steady tone changes nothing until a column's worth has arrived.
TEST_F (Editor, TheLivePictureMovesOnlyByWholeColumns)
{
    prepare (48000.0);
    open();
    juce::Thread::sleep (220); // the window's opening size settles now, not between the steps below
    tick();

    auto revision = [this] { return view().getPicture().revision; };
    auto start = [this] { return view().getPicture().builtViewStart; };

    feedWhileTicking (200'000, constant (0.25f));
    int before = revision();
    feed (100, constant (0.25f)); // the ring is filling: its growth shows
    tick();
    EXPECT_GT (revision(), before);

    feedWhileTicking (twoMinutesAt48k, constant (0.25f)); // now full

    // Up to the moment the picture moves on: it then lags the window by less than 100 samples.
    for (const int from = start(); start() == from;)
    {
        feed (100, constant (0.25f));
        tick();
    }

    before = revision();
    const int first = start();
    tick();
    EXPECT_EQ (revision(), before); // nothing new

    // At zoom 1 a column of the 892 px wide waveform holds 6,458 samples.
    feed (4096, constant (0.25f));
    tick();
    EXPECT_EQ (revision(), before);
    EXPECT_EQ (start(), first);
    feed (4096, constant (0.25f));
    tick();
    EXPECT_GT (revision(), before);
    EXPECT_EQ (start(), (first + 6458) % twoMinutesAt48k);

    // A louder stretch changes the columns it reached.
    before = revision();
    feed (100, constant (0.75f));
    tick();
    EXPECT_GT (revision(), before);
}

TEST_F (Editor, TheZoomSliderKeepsTheNewestAudioAtTheRightEdge)
{
    prepare (48000.0);
    open();
    feedWhileTicking (1'000'000, constant (0.25f));
    view().getSelectionLayer().select (10, 20);

    slider ("zoom").setValue (8.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings().zoomFactor, 8.0f);
    EXPECT_EQ (view().getVisibleSamples(), twoMinutesAt48k / 8);
    EXPECT_EQ (view().getViewStart(), 1'000'000 - twoMinutesAt48k / 8);
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_EQ (view().getPicture().builtVisibleSamples, twoMinutesAt48k / 8);
}

// Ten minutes at 192 kHz take 880 MiB for the ring and as much again for the window's copy.
TEST_F (Editor, AWindowWithNoRoomForItsCopySaysSoAndShowsTheAudioOnceThereIs)
{
    if (! canCapAddressSpace)
        GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";

    processor->getEngine().setBufferLengthSeconds (600.0);
    prepare (192000.0);
    ASSERT_EQ (processor->getEngine().getRingSeconds(), 600.0);
    feed (200'000, constant (0.25f), 4096);

    {
        const AddressSpaceCap cap (300);
        ASSERT_TRUE (cap.isCapped());
        open();
        tick (3);
        EXPECT_EQ (view().getNotice(), "Recording, but not enough memory to show it");
        feed (4096, constant (0.25f), 4096); // audio keeps passing meanwhile
        tick();
    }

    tick();
    EXPECT_EQ (view().getNotice(), "");
    EXPECT_GT (view().getVisibleSamples(), 0);
}

// A host that prepares again at a higher rate, with a window open, when memory is short.
TEST_F (Editor, ARingCutShortByMemorySaysWhatItKeeps)
{
    if (! canCapAddressSpace)
        GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";

    processor->getEngine().setBufferLengthSeconds (600.0);
    prepare (48000.0);
    open();
    feedWhileTicking (100'000, constant (0.25f));
    EXPECT_EQ (view().getNotice(), "");

    {
        const AddressSpaceCap cap (600);
        ASSERT_TRUE (cap.isCapped());
        prepare (192000.0);
        tick (3);
    }

    EXPECT_EQ (processor->getEngine().getRingSeconds(), 300.0);
    EXPECT_EQ (view().getNotice(), "5 minutes kept: not enough memory for 10");
    EXPECT_EQ (control<juce::ComboBox> ("bufferLength").getSelectedId(), 3) << "the choice stands";

    // With memory again, choosing a length sizes the ring afresh, and the notice goes.
    control<juce::ComboBox> ("bufferLength").setSelectedId (2, juce::sendNotificationSync);
    tick();
    EXPECT_EQ (processor->getEngine().getRingSeconds(), 300.0);
    EXPECT_FALSE (processor->getEngine().isRingCutShort());
    EXPECT_EQ (view().getNotice(), "");

    // With none at all, it says so too. (The cap lies below the 440 MiB ring, which is released
    // before a new one is asked for.)
    {
        const AddressSpaceCap cap (-350);
        control<juce::ComboBox> ("bufferLength").setSelectedId (3, juce::sendNotificationSync);
        tick();
    }

    EXPECT_EQ (ringSize(), 0);
    EXPECT_EQ (view().getNotice(), "Nothing is kept: not enough memory for even 2 minutes");
}

// The standalone recorder without an audio input says so, points to its options, and records
// once a device opens.
TEST_F (Editor, AWindowWithNoAudioInputSaysSoUntilOneOpens)
{
    processor->setAudioInputOpen (false);
    open();
    tick();
    EXPECT_EQ (view().getNotice(), "Nothing is being recorded: no audio input is open. Choose one under \"Options\".");

    processor->setAudioInputOpen (true);
    prepare (48000.0);
    feedWhileTicking (48'000, constant (0.25f));
    EXPECT_EQ (view().getNotice(), "");
    EXPECT_GT (view().getVisibleSamples(), 0);
}

TEST_F (Editor, RefreshEmptiesTheRingAndResumes)
{
    prepare (48000.0);
    open();
    feedWhileTicking (100'000, constant (0.25f));
    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (10, 20);

    control<juce::DrawableButton> ("refresh").onClick();

    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_EQ (validSamples(), 0);
    EXPECT_EQ (view().getViewStart(), 0);
    tick();
    EXPECT_EQ (view().getVisibleSamples(), twoMinutesAt48k); // nothing recorded: the whole window, waiting
}

TEST_F (Editor, TheReaperTipShowsOnceForTenSecondsAndWaitsForThePanel)
{
    restart ("REAPER");
    prepare (48000.0);
    open();
    auto& tip = toast();

    auto startTransport = [this]
    {
        playHead.playing = true;
        feed (512, constant (0.0f));
        playHead.playing = false;
        feed (512, constant (0.0f));
    };

    editor->showPreferences();
    startTransport();
    tick (5);
    EXPECT_FALSE (tip.isVisible()); // not over the open panel

    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    tick();
    EXPECT_TRUE (tip.isVisible());
    EXPECT_EQ (tip.getRemainingTicks(), 599);

    tick (598);
    EXPECT_TRUE (tip.isVisible());
    tick();
    EXPECT_FALSE (tip.isVisible());

    // Once per instance: a second start shows nothing.
    startTransport();
    tick();
    EXPECT_FALSE (tip.isVisible());

    // A press anywhere inside it dismisses it and does nothing else, also where it lies below
    // the waveform (all of it, in a tall window).
    for (const auto size : { juce::Point<int> (900, 420), juce::Point<int> (1200, 800) })
    {
        editor->setSize (size.x, size.y);

        for (const auto at : { tip.getBounds().getCentre(), tip.getBounds().getBottomLeft() + juce::Point<int> (8, -4) })
        {
            tip.show();
            const bool frozen = processor->getEngine().getTakes().isFrozen();
            Mouse (*editor).click (at);
            EXPECT_FALSE (tip.isVisible()) << size.toString() << " at " << at.toString();
            EXPECT_EQ (tip.getRemainingTicks(), 0);
            EXPECT_EQ (processor->getEngine().getTakes().isFrozen(), frozen);
            EXPECT_FALSE (panel().isVisible());
        }
    }
}

// Closing the window lets go of a held view: with nothing on the screen to show the hold, what
// plays is recorded, and the next window opens live.
TEST_F (Editor, ClosingTheWindowLetsGoOfAHeldView)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, constant (1.0e-4f));
    click (button ("freeze"));
    ASSERT_TRUE (processor->getEngine().getTakes().isFrozen());

    editor.reset();
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());

    const auto written = processor->getEngine().getRing().getWrittenSamples();
    feed (4096, constant (1.0e-4f));
    EXPECT_EQ (processor->getEngine().getRing().getWrittenSamples(), written + 4096);
}

// A take from ring index 1000 at 44.1 kHz, its sound starting at 1100: the selection starts at
// the sound and ends 20 ms before the stop.
TEST_F (Editor, ATakeIsSelectedTrimmedAndHeldThenReleasedWhenPlaybackStarts)
{
    prepare (44100.0);
    open();

    feedWhileTicking (1000, constant (0.0f));
    playHead.playing = true;
    feedWhileTicking (100, constant (0.0f));
    feedWhileTicking (44000, constant (0.5f));
    playHead.playing = false;
    feed (1, constant (0.0f)); // the block that sees the stop ends the take
    tick();

    constexpr int takeEnd = 1000 + 44100 + 1;
    const auto& selection = view().getSelection();
    ASSERT_TRUE (selection.exists);
    EXPECT_EQ (selection.start, 1100);
    EXPECT_EQ (selection.end, takeEnd - 1 - 882);
    EXPECT_FALSE (selection.wraps);
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_TRUE (view().isAutoFrozen());
    EXPECT_EQ (view().getFrozenWritePosition(), takeEnd - 882);
    EXPECT_EQ (view().getViewStart(), 5'292'000 - 882); // the view ends at the take's end
    EXPECT_GT (view().getSelectionLayer().getPixels().getLength(), 0);

    playHead.playing = true;
    feed (512, constant (0.5f));
    tick();
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_FALSE (view().isAutoFrozen());
}

// The lead-in is found from the copy's block summaries: across blocks, after a long silence,
// and not at all when the sound never lasts eight samples.
TEST_F (Editor, ATakesLeadInIsItsFirstSustainedSound)
{
    struct Case
    {
        const char* name;
        SampleFunction signal; // over stream indices of the take, which starts at 0
        int length;
        int expectedStart;
    };

    const auto clicks = [] (int, int i) { return i % 9 == 0 ? 0.5f : 0.0f; };

    const Case cases[] = {
        { "sound from the first sample", constant (0.5f), 20'000, 0 },
        { "a minute of silence first", loudBetween (2'646'001, 2'700'000), 2'700'000, 2'646'001 },
        { "across a block edge", loudBetween (1020, 20'000), 20'000, 1020 },
        { "single clicks only: the reported start", clicks, 20'000, 0 },
        { "seven loud samples, then the real sound", [] (int, int i) { return (i >= 300 && i < 307) || i >= 5000 ? 0.5f : 0.0f; }, 20'000, 5000 },
    };

    for (const auto& c : cases)
    {
        restart();
        prepare (44100.0);
        open();
        playHead.playing = true;
        feedWhileTicking (c.length, c.signal);
        playHead.playing = false;
        feed (1, constant (0.0f));
        tick();

        ASSERT_TRUE (view().getSelection().exists) << c.name;
        EXPECT_EQ (view().getSelection().start, c.expectedStart) << c.name;
    }
}

// Clicking Playback Capture always resumes and clears, whichever way it switches.
TEST_F (Editor, ClickingThePlaybackCaptureToggleAlwaysResumesAndClears)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, constant (0.25f));

    for (bool expectedOn : { false, true })
    {
        Mouse (*editor).drag (atColumn (100), atColumn (300)); // a drag holds the view itself
        ASSERT_TRUE (view().isAutoFrozen());

        click (button ("playbackCapture"));

        EXPECT_EQ (processor->getEngine().getTakes().isEnabled(), expectedOn);
        EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
        EXPECT_FALSE (view().getSelection().exists);
        EXPECT_FALSE (view().isAutoFrozen());
        EXPECT_FALSE (view().isHeld());
    }
}

TEST_F (Editor, EscapeUndoesAFreezeTheWindowMadeButNotTheUsers)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, constant (0.25f));

    Mouse (*editor).drag (atColumn (100), atColumn (300));
    ASSERT_TRUE (view().isAutoFrozen());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);

    click (button ("freeze"));
    view().getSelectionLayer().select (10, 20);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);
}

TEST_F (Editor, ASettledResizeRedrawsTheWaveformForTheNewSize)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, constant (0.25f));
    paintComponent (*editor);

    const auto resizedAt = juce::Time::getMillisecondCounter();
    editor->setSize (1200, 600);
    EXPECT_TRUE (view().isSettlingResize());
    tick();

    if (juce::Time::getMillisecondCounter() - resizedAt < 200) // unless a busy machine paused the test that long
        EXPECT_TRUE (view().isSettlingResize());                // too soon

    const int revision = view().getPicture().revision;
    juce::Thread::sleep (220);
    tick();
    EXPECT_FALSE (view().isSettlingResize());
    EXPECT_GT (view().getPicture().revision, revision);
    paintComponent (*editor);
    EXPECT_EQ ((int) view().getPicture().topEdge.size(), 1200 - 8);
}

// A drag of the hue slider changes the look at every step, and the preferences file once, when
// the changes have settled: not forty times on the message thread.
TEST_F (Editor, DraggingTheHueWritesThePreferencesOnceItSettles)
{
    open();
    editor->showPreferences();
    const auto file = preferencesFile();
    std::set<std::pair<ino_t, std::int64_t>> versions; // each save replaces the file

    auto noteVersion = [&]
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
            versions.insert ({ info.st_ino, (std::int64_t) info.st_mtim.tv_nsec + 1'000'000'000ll * info.st_mtim.tv_sec });
    };

    noteVersion();
    const auto before = versions.size();

    for (int step = 1; step <= 40; ++step)
    {
        slider ("hue").setValue (step / 50.0, juce::sendNotificationSync);
        noteVersion();
        tick();
    }

    EXPECT_EQ (view().getColour(), juce::Colour (0xff66ccff).withRotatedHue (0.8f));
    EXPECT_EQ (versions.size(), before) << "written during the drag";

    tick (SettingsBinding::ticksBeforeSaving);
    noteVersion();
    EXPECT_EQ (versions.size(), before + 1);
    EXPECT_FLOAT_EQ ((float) juce::PropertiesFile (QuillomatAudioProcessor::getPreferencesOptions()).getDoubleValue ("hueOffset"), 0.8f);

    // A change still waiting when the window closes is saved as it closes.
    slider ("hue").setValue (-0.25, juce::sendNotificationSync);
    editor.reset();
    EXPECT_FLOAT_EQ ((float) juce::PropertiesFile (QuillomatAudioProcessor::getPreferencesOptions()).getDoubleValue ("hueOffset"), -0.25f);
}
}
