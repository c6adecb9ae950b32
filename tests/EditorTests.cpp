// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EditorSupport.h"

using namespace quillomat::test;

namespace
{
using Rect = juce::Rectangle<int>;

constexpr int twoMinutesAt48k = 5'760'000;

class Editor : public EditorTest
{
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
        processor->editorWidth = savedWidth;
        processor->editorHeight = savedHeight;
        open();
        EXPECT_EQ (editor->getWidth(), width) << savedWidth << "x" << savedHeight;
        EXPECT_EQ (editor->getHeight(), height) << savedWidth << "x" << savedHeight;
    }
}

TEST_F (Editor, ClosingHandsTheWindowSizeToTheProcessorAndThePreferences)
{
    open().setSize (1200, 640);
    editor.reset();

    EXPECT_EQ (processor->editorWidth, 1200);
    EXPECT_EQ (processor->editorHeight, 640);

    juce::PropertiesFile prefs (QuillomatAudioProcessor::getPreferencesOptions());
    EXPECT_EQ (prefs.getIntValue ("editorWidth"), 1200);
    EXPECT_EQ (prefs.getIntValue ("editorHeight"), 640);
}

TEST_F (Editor, OpeningSwitchesCaptureOnAndResumesTheLiveView)
{
    processor->setPlaybackCaptureEnabled (false);
    processor->setFrozenState (true);

    open();

    EXPECT_TRUE (processor->isPlaybackCaptureEnabled());
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_TRUE (inspect().playbackCaptureButton().getToggleState());
    EXPECT_EQ (inspect().freezeButton().getButtonText(), "Freeze");
}

TEST_F (Editor, LaysOutTheToolbarAndTheAmplitudeColumn)
{
    open();
    auto in = inspect();

    const std::pair<juce::Component*, Rect> cases[] = {
        { &in.freezeButton(), { 6, 384, 80, 30 } },
        { &in.playbackCaptureButton(), { 87, 385, 28, 28 } },
        { &in.refreshButton(), { 119, 388, 24, 22 } },
        { &in.midButton(), { 146, 384, 30, 30 } },
        { &in.sideButton(), { 176, 384, 30, 30 } },
        { &in.stereoButton(), { 206, 384, 40, 30 } },
        { &in.zoomSlider(), { 725, 386, 140, 26 } },
        { &in.ampSlider(), { 872, 140, 20, 140 } },
    };

    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    EXPECT_EQ (in.logoBounds(), Rect (270, 386, 446, 26));
    EXPECT_EQ (editor->getWaveformBounds(), Rect (6, 6, 888, 378));
}

TEST_F (Editor, TheReaperTipSitsCentredAboveTheToolbar)
{
    const std::tuple<int, Rect> cases[] = {
        { 600, { 10, 420 - 135, 580, 95 } },
        { 1000, { 175, 420 - 135, 650, 95 } },
        { 2400, { 875, 420 - 135, 650, 95 } },
    };

    open();

    for (const auto& [width, bounds] : cases)
    {
        editor->setSize (width, 420);
        EXPECT_EQ (inspect().reaperHint().getBounds(), bounds) << width;
    }
}

TEST_F (Editor, ControlsStartWithTheirTextsRangesAndTheSavedSettings)
{
    processor->zoomFactor = 2.5f;
    processor->ampScale = 1.75f;
    processor->hueOffset = 0.25f;
    processor->showGrid = true;
    open();
    auto in = inspect();

    EXPECT_EQ (in.freezeButton().getButtonText(), "Freeze");
    EXPECT_FALSE (in.freezeButton().getToggleState());
    EXPECT_EQ (in.midButton().getButtonText(), "M");
    EXPECT_EQ (in.sideButton().getButtonText(), "S");
    EXPECT_EQ (in.stereoButton().getButtonText(), "L+R");
    EXPECT_TRUE (in.stereoButton().getToggleState());
    EXPECT_FALSE (in.midButton().getToggleState());
    EXPECT_EQ (in.playbackCaptureButton().getComponentID(), "playbackCapture");
    EXPECT_EQ (in.playbackCaptureButton().getTooltip(), "Playback Capture");
    EXPECT_EQ (in.refreshButton().getTooltip(), "Refresh");
    EXPECT_NE (in.refreshButton().getNormalImage(), nullptr);

    EXPECT_EQ (in.zoomSlider().getMinimum(), 1.0);
    EXPECT_EQ (in.zoomSlider().getMaximum(), 64.0);
    EXPECT_DOUBLE_EQ (in.zoomSlider().getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (in.zoomSlider().getValue(), 2.5);
    EXPECT_FLOAT_EQ (in.zoomFactor(), 2.5f);
    EXPECT_EQ (in.ampSlider().getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_DOUBLE_EQ (in.ampSlider().getValue(), 1.75);
    EXPECT_EQ (in.ampSlider().getDoubleClickReturnValue(), 1.0);

    EXPECT_TRUE (in.showGrid());
    EXPECT_TRUE (in.gridToggle().getToggleState());
    EXPECT_DOUBLE_EQ (in.hueSlider().getValue(), 0.25);
    EXPECT_EQ (in.waveformColour(), juce::Colour (0xff66ccff).withRotatedHue (0.25f));
    EXPECT_EQ (in.hueLabel().getText(), "Color Hue");
    EXPECT_EQ (in.bufferLengthLabel().getText(), "Buffer length");

    for (juce::Component* c : { (juce::Component*) &in.gridToggle(), (juce::Component*) &in.hueSlider(),
                                (juce::Component*) &in.hueLabel(), (juce::Component*) &in.bufferLengthLabel(),
                                (juce::Component*) &in.bufferLengthBox() })
        EXPECT_FALSE (c->isVisible()) << c->getName();
}

TEST_F (Editor, TheBufferLengthBoxShowsAndSetsTheSavedLength)
{
    const std::pair<double, int> shown[] = { { 120.0, 1 }, { 239.0, 1 }, { 240.0, 2 }, { 300.0, 2 }, { 540.0, 3 }, { 600.0, 3 } };

    for (const auto& [seconds, id] : shown)
    {
        processor->bufferSeconds = seconds;
        open();
        EXPECT_EQ (inspect().bufferLengthBox().getSelectedId(), id) << seconds;
    }

    prepare (48000.0);
    open();
    auto& box = inspect().bufferLengthBox();
    EXPECT_EQ (box.getItemText (1), "5 minutes");

    const std::pair<int, double> chosen[] = { { 2, 300.0 }, { 3, 600.0 }, { 1, 120.0 } };

    for (const auto& [id, seconds] : chosen)
    {
        box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (processor->bufferSeconds, seconds) << id;
        EXPECT_EQ (ringSize(), (int) (seconds * 48000.0)) << id;
    }
}

TEST_F (Editor, ThePreferencesPanelOpensFromTheLogoAndClosesWithEscOrAPressOutside)
{
    open();
    auto in = inspect();

    const auto logoCentre = in.logoBounds().getCentre();
    press (*editor, logoCentre);
    ASSERT_TRUE (in.preferencesVisible());

    // The panel is the window less a sixth on each side; its rows lie inside it.
    EXPECT_EQ (editor->getPreferencesPanelBounds(), Rect (150, 70, 600, 280));
    EXPECT_EQ (in.gridToggle().getBounds(), Rect (170, 150, 540, 24));
    EXPECT_EQ (in.bufferLengthLabel().getBounds(), Rect (170, 182, 110, 24));
    EXPECT_EQ (in.bufferLengthBox().getBounds(), Rect (280, 182, 140, 24));
    EXPECT_EQ (in.hueLabel().getBounds(), Rect (170, 214, 80, 24));
    EXPECT_EQ (in.hueSlider().getBounds(), Rect (250, 214, 280, 24));
    EXPECT_TRUE (in.hueSlider().isVisible());
    EXPECT_TRUE (in.bufferLengthBox().isVisible());

    press (*editor, { 400, 300 }); // inside the panel, on no control: swallowed
    EXPECT_TRUE (in.preferencesVisible());

    press (*editor, { 20, 20 }); // outside: closes, and does nothing else
    EXPECT_FALSE (in.preferencesVisible());
    EXPECT_FALSE (in.hueSlider().isVisible());
    EXPECT_FALSE (processor->isFrozen());

    editor->showLogoMenu();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (in.preferencesVisible());

    // With the panel closed and nothing to clear, Esc goes to the host; other keys always do.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a')));
}

TEST_F (Editor, TheHueAndGridControlsChangeTheWindowAndThePreferences)
{
    open();
    auto in = inspect();
    editor->showLogoMenu();

    in.hueSlider().setValue (-0.5, juce::sendNotificationSync);
    EXPECT_EQ (in.waveformColour(), juce::Colour (0xff66ccff).withRotatedHue (-0.5f));
    EXPECT_FLOAT_EQ (processor->hueOffset, -0.5f);

    click (in.gridToggle());
    EXPECT_TRUE (in.showGrid());
    EXPECT_TRUE (processor->showGrid);

    juce::PropertiesFile prefs (QuillomatAudioProcessor::getPreferencesOptions());
    EXPECT_TRUE (prefs.getBoolValue ("showGrid"));

    in.ampSlider().setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->ampScale, 3.0f);

    click (in.sideButton());
    EXPECT_EQ (in.channelMode(), quillomat::channelModeSide);
    EXPECT_FALSE (in.stereoButton().getToggleState());
    click (in.midButton());
    EXPECT_EQ (in.channelMode(), quillomat::channelModeMid);
    EXPECT_FALSE (in.sideButton().getToggleState());
}

// The channel mode shows at once, also while the view is held and nothing else redraws it.
TEST_F (Editor, ChangingTheChannelModeRedrawsAHeldView)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (100'000, constant (0.25f)); // identical channels: no side signal
    editor->setFrozen (true);
    paintWindow (*editor);
    ASSERT_LT (in.cache().topEdge[400], 0.5f);

    click (in.sideButton());
    paintWindow (*editor);
    EXPECT_EQ (in.cache().topEdge[400], 0.5f);

    click (in.stereoButton());
    paintWindow (*editor);
    EXPECT_LT (in.cache().topEdge[400], 0.5f);
}

// The window copies only the newest audio on each tick; a window opened on a recording
// fills in what was recorded before it, newest first, within a few ticks.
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
        feed (recorded, ramp(), 8192);

        open();
        tick (12); // half a million samples a tick
        auto in = inspect();
        const auto& mirror = in.mirror();
        const int shown = std::min (recorded, twoMinutesAt48k);

        for (int i = 0; i < shown; i += 997)
            ASSERT_EQ (mirror.getSample (1, i), ring (1, i)) << name << " index " << i;

        // The oldest audio, at the left edge at zoom 1, is drawn.
        paintWindow (*editor);
        EXPECT_LT (in.cache().topEdge[5], 0.4f) << name;
    }
}

// The live view: the zoom window of the ring, limited to what is recorded, ending at the
// newest sample.
TEST_F (Editor, TheLiveViewFollowsZoomAndTheRecordedAudio)
{
    prepare (48000.0);
    processor->zoomFactor = 64.0f;
    open();
    auto in = inspect();

    tick();
    EXPECT_EQ (in.mirrorTotalSamples(), twoMinutesAt48k);
    EXPECT_EQ (in.visibleSamples(), twoMinutesAt48k / 64); // nothing recorded yet: the window itself
    EXPECT_EQ (in.viewStartIndex(), 0);

    feedWhileTicking (50'000, constant (0.25f));
    EXPECT_EQ (in.visibleSamples(), 50'000); // fewer recorded than the window
    EXPECT_EQ (in.viewStartIndex(), 0);

    feedWhileTicking (50'000, constant (0.25f));
    EXPECT_EQ (in.visibleSamples(), 90'000);
    EXPECT_EQ (in.viewStartIndex(), 100'000 - 90'000);

    in.zoomSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (in.visibleSamples(), twoMinutesAt48k);
    tick();
    EXPECT_EQ (in.visibleSamples(), 100'000); // the ring is still filling

    feedWhileTicking (twoMinutesAt48k, constant (0.25f));
    EXPECT_EQ (in.visibleSamples(), twoMinutesAt48k);
    EXPECT_EQ (in.viewStartIndex(), in.mirrorWritePosition());
}

TEST_F (Editor, FreezingHoldsTheSpanTheLiveViewShowed)
{
    prepare (48000.0);
    processor->zoomFactor = 4.0f;
    open();
    auto in = inspect();

    feedWhileTicking (twoMinutesAt48k + 10, constant (0.25f));
    ASSERT_EQ (writePosition(), 10);

    click (in.freezeButton());
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_EQ (in.freezeButton().getButtonText(), "Resume");
    EXPECT_EQ (in.visibleSamples(), 1'440'000);
    EXPECT_EQ (in.frozenViewStart(), 4'320'010);
    EXPECT_EQ (in.frozenWritePosition(), 10);
    EXPECT_EQ (in.freezeFlashTicks(), 12);

    // Frozen, the window stops copying and the view stays put.
    feed (10'000, constant (0.5f));
    tick (3);
    EXPECT_EQ (in.mirrorWritePosition(), 10);
    EXPECT_EQ (in.viewStartIndex(), 4'320'010);
    EXPECT_EQ (in.freezeFlashTicks(), 9);

    // Resuming clears the selection and goes live again.
    in.select (100, 200);
    click (in.freezeButton());
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_EQ (in.freezeButton().getButtonText(), "Freeze");
    EXPECT_FALSE (in.hasSelection());
    tick();
    EXPECT_EQ (in.mirrorWritePosition(), writePosition());
}

// The waveform is rebuilt when about a pixel column's worth of audio has arrived, or when the
// count of recorded samples changed; otherwise the picture stays as it was.
TEST_F (Editor, TheWaveformCacheIsRebuiltOnlyWhenThePictureMoves)
{
    prepare (48000.0);
    open();
    auto in = inspect();

    auto paintAndCheck = [this]
    {
        paintWindow (*editor);
        return inspect().cacheValid();
    };

    feedWhileTicking (200'000, constant (0.25f));
    ASSERT_TRUE (paintAndCheck());

    feed (100, constant (0.25f)); // the ring is filling: every growth shows
    tick();
    EXPECT_FALSE (in.cacheValid());

    feedWhileTicking (twoMinutesAt48k, constant (0.25f)); // now full
    ASSERT_TRUE (paintAndCheck());
    tick();
    EXPECT_TRUE (in.cacheValid()); // nothing new

    // At zoom 1 a column of the 888 px wide waveform holds 6,487 samples.
    feed (4096, constant (0.25f));
    tick();
    EXPECT_TRUE (in.cacheValid());
    feed (4096, constant (0.25f));
    tick();
    EXPECT_FALSE (in.cacheValid());

    ASSERT_TRUE (paintAndCheck());
    editor->setFrozen (true);
    EXPECT_FALSE (in.cacheValid());
}

TEST_F (Editor, TheZoomSliderKeepsTheNewestAudioAtTheRightEdge)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (1'000'000, constant (0.25f));
    in.select (10, 20);

    in.zoomSlider().setValue (8.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->zoomFactor, 8.0f);
    EXPECT_EQ (in.visibleSamples(), twoMinutesAt48k / 8);
    EXPECT_EQ (in.viewStartIndex(), 1'000'000 - twoMinutesAt48k / 8);
    EXPECT_FALSE (in.hasSelection());
    EXPECT_FALSE (in.cacheValid());
}

TEST_F (Editor, RefreshEmptiesTheRingAndResumes)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (100'000, constant (0.25f));
    editor->setFrozen (true);
    in.select (10, 20);

    in.refreshButton().onClick();

    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());
    EXPECT_EQ (validSamples(), 0);
    EXPECT_EQ (in.viewStartIndex(), 0);
    tick();
    EXPECT_EQ (in.mirrorValidSamples(), 0);
}

TEST_F (Editor, SelectionRectanglesFollowTheView)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (8192, constant (0.25f));
    editor->setFrozen (true);

    struct Case
    {
        int viewStart, visible;
        std::int64_t start, end;
        Rect first, second;
    };

    const int t = twoMinutesAt48k;
    const Case cases[] = {
        { 0, 1000, 0, 499, { 0, 0, 444, 1 }, {} },                              // the first half
        { 0, 1000, 250, 250, { 222, 0, 1, 1 }, {} },                            // one sample
        { t - 500, 1000, t - 100, 99, { 355, 0, 178, 1 }, {} },                 // across the ring's end, as the view is
        { 1000, t, 5'001'000, 101'000, { 771, 0, 117, 1 }, { 0, 0, 15, 1 } },   // across the view's left edge: two pieces
        { 1000, 1000, 100, 200, { 888, 0, 0, 1 }, {} },                         // outside the view: nothing drawn
        { 0, 0, 0, 10, {}, {} },                                                // no view
    };

    for (const auto& c : cases)
    {
        in.viewStartIndex() = c.viewStart;
        in.visibleSamples() = c.visible;
        in.select (c.start, c.end);
        EXPECT_EQ (in.selectionPixels(), c.first.withHeight (1)) << c.start << ".." << c.end;
        EXPECT_EQ (in.selectionWrapPixels(), c.second.withHeight (1)) << c.start << ".." << c.end;
    }
}

TEST_F (Editor, TheReaperTipShowsOnceForTenSecondsAndWaitsForThePanel)
{
    open();
    auto in = inspect();
    auto& toast = in.reaperHint();

    editor->showLogoMenu();
    processor->reaperHintPending.store (true);
    tick (5);
    EXPECT_FALSE (toast.isVisible()); // not over the open panel
    EXPECT_TRUE (processor->reaperHintPending.load());

    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    tick();
    EXPECT_TRUE (toast.isVisible());
    EXPECT_EQ (toast.remainingTicks, 599);
    EXPECT_FALSE (processor->reaperHintPending.load());
    bool clicks = true, childClicks = true;
    toast.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    tick (598);
    EXPECT_TRUE (toast.isVisible());
    tick();
    EXPECT_FALSE (toast.isVisible());

    // A press inside it dismisses it and does nothing else.
    processor->reaperHintPending.store (true);
    tick();
    const auto inside = toast.getBounds().getCentre();
    press (*editor, inside);
    EXPECT_FALSE (toast.isVisible());
    EXPECT_EQ (toast.remainingTicks, 0);
    EXPECT_FALSE (processor->isFrozen());
}

// A take from ring index 1000 at 44.1 kHz, its sound starting at 1100: the selection starts at
// the sound and ends 20 ms before the stop.
TEST_F (Editor, ATakeIsSelectedTrimmedAndHeldThenReleasedWhenPlaybackStarts)
{
    prepare (44100.0);
    open();
    auto in = inspect();

    feedWhileTicking (1000, constant (0.0f));
    playHead.playing = true;
    feedWhileTicking (100, constant (0.0f));
    feedWhileTicking (44000, constant (0.5f));
    playHead.playing = false;
    feed (1, constant (0.0f)); // the block that sees the stop ends the take
    tick();

    constexpr int takeEnd = 1000 + 44100 + 1;
    ASSERT_TRUE (in.hasSelection());
    EXPECT_EQ (in.selectionStart(), 1100);
    EXPECT_EQ (in.selectionEnd(), takeEnd - 1 - 882);
    EXPECT_FALSE (in.selectionWraps());
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_TRUE (in.autoFrozen());
    EXPECT_EQ (in.frozenWritePosition(), takeEnd - 882);
    EXPECT_EQ (in.viewStartIndex(), 5'292'000 - 882); // the view ends at the take's end
    EXPECT_GT (in.selectionPixels().getWidth(), 0);

    playHead.playing = true;
    feed (512, constant (0.5f));
    tick();
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());
    EXPECT_FALSE (in.autoFrozen());
}

TEST_F (Editor, ClickingThePlaybackCaptureToggleAlwaysResumesAndClears)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (10'000, constant (0.25f));

    for (bool expectedOn : { false, true })
    {
        in.autoFrozen() = true;
        editor->setFrozen (true);
        in.select (10, 20);

        click (in.playbackCaptureButton());

        EXPECT_EQ (processor->isPlaybackCaptureEnabled(), expectedOn);
        EXPECT_FALSE (processor->isFrozen());
        EXPECT_FALSE (in.hasSelection());
        EXPECT_FALSE (in.autoFrozen());
        EXPECT_EQ (in.frozenViewStart(), -1);
    }
}

TEST_F (Editor, EscapeUndoesAFreezeTheWindowMadeButNotTheUsers)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (10'000, constant (0.25f));

    in.autoFrozen() = true;
    editor->setFrozen (true);
    in.select (10, 20);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());

    click (in.freezeButton());
    in.select (10, 20);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());
}

TEST_F (Editor, ASettledResizeRedrawsTheWaveformForTheNewSize)
{
    prepare (48000.0);
    open();
    auto in = inspect();
    feedWhileTicking (10'000, constant (0.25f));
    paintWindow (*editor);

    editor->setSize (1200, 600);
    EXPECT_TRUE (in.resizePending());
    tick();
    EXPECT_TRUE (in.resizePending()); // too soon

    juce::Thread::sleep (220);
    tick();
    EXPECT_FALSE (in.resizePending());
    EXPECT_FALSE (in.cacheValid());
    paintWindow (*editor);
    EXPECT_EQ ((int) in.cache().topEdge.size(), 1200 - 8);
}
}
