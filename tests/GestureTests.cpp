// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The pointer and the keyboard on the window's own surface, at the default 900 x 420: the
// waveform area is (6, 6, 888, 378); the toolbar strip starts at y 384.

#include "EditorSupport.h"

using namespace quillomat::test;

namespace
{
constexpr int ringAt48k = 5'760'000;
constexpr int wfX = 6, wfWidth = 888;

juce::Point<int> atPixel (int x, int y = 150) { return { wfX + x, y }; }

class Gesture : public EditorTest
{
protected:
    // A window at zoom z over numSamples recorded at 48 kHz.
    void record (int numSamples, float zoom = 1.0f)
    {
        prepare (48000.0);
        processor->zoomFactor = zoom;
        open();
        feedWhileTicking (numSamples, constant (0.25f));
    }
};

TEST_F (Gesture, ADragSelectsTheRingSamplesUnderIt)
{
    struct Case
    {
        const char* name;
        int recorded;
        bool grid;
        int fromX, toX;
        std::int64_t start, end;
        bool wraps;
    };

    const Case cases[] = {
        { "forwards", 100'000, false, 100, 300, 11'261, 33'783, false },
        { "backwards over the same columns", 100'000, false, 300, 100, 11'261, 33'783, false },
        { "snapped to the grid", 100'000, true, 100, 300, 12'500, 31'193, false },
        { "past the waveform's right edge", 100'000, false, 800, 950, 90'090, 99'999, false },
        { "across the ring's end", ringAt48k + 50'000, false, 870, 888, 5'693'243, 49'999, true },
    };

    for (const auto& c : cases)
    {
        restart();
        processor->showGrid = c.grid;
        record (c.recorded);
        auto in = inspect();

        Mouse (*editor).drag (atPixel (c.fromX), atPixel (c.toX));

        ASSERT_TRUE (in.hasSelection()) << c.name;
        EXPECT_EQ (in.selectionStart(), c.start) << c.name;
        EXPECT_EQ (in.selectionEnd(), c.end) << c.name;
        EXPECT_EQ (in.selectionWraps(), c.wraps) << c.name;
        EXPECT_TRUE (processor->isFrozen()) << c.name;
        EXPECT_TRUE (in.autoFrozen()) << c.name;
        EXPECT_FALSE (in.previewVisible()) << c.name;
    }
}

TEST_F (Gesture, APreviewFollowsThePointerAndPulsesItsMovingEdge)
{
    record (100'000);
    auto in = inspect();
    Mouse mouse (*editor);

    mouse.down (atPixel (100));
    mouse.dragTo (atPixel (102)); // under 4 px: still a click
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.previewVisible());

    mouse.dragTo (atPixel (160));
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_TRUE (in.previewVisible());
    EXPECT_EQ (in.previewPixels(), juce::Rectangle<int> (100, 0, 60, 1));

    mouse.dragTo (atPixel (40));
    EXPECT_EQ (in.previewPixels(), juce::Rectangle<int> (40, 0, 60, 1));
    mouse.up (atPixel (40));
    EXPECT_EQ (in.selectionPixels(), juce::Rectangle<int> (40, 0, 60, 1));
}

TEST_F (Gesture, ClicksFreezeAndResumeAndADoubleClickResets)
{
    record (100'000, 8.0f);
    auto in = inspect();
    Mouse mouse (*editor);

    mouse.click (atPixel (400));
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_FALSE (in.autoFrozen());

    in.select (10, 20);
    mouse.click (atPixel (400));
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());

    // A third click neither toggles nor resets.
    mouse.click (atPixel (400), 3);
    EXPECT_FALSE (processor->isFrozen());

    editor->setFrozen (true);
    in.select (10, 20);
    mouse.click (atPixel (400), 2);
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());
    EXPECT_FLOAT_EQ (in.zoomFactor(), 1.0f);
    EXPECT_FLOAT_EQ (processor->zoomFactor, 1.0f);
    EXPECT_DOUBLE_EQ (in.zoomSlider().getValue(), 1.0);
}

TEST_F (Gesture, PressesOutsideTheWaveformNeverSelect)
{
    record (100'000);
    auto in = inspect();

    for (auto from : { juce::Point<int> (3, 150), juce::Point<int> (400, 400), juce::Point<int> (400, 2) })
    {
        Mouse (*editor).drag (from, from + juce::Point<int> (200, 0));
        EXPECT_FALSE (in.hasSelection()) << from.toString();
        EXPECT_FALSE (processor->isFrozen()) << from.toString();
    }
}

TEST_F (Gesture, ThePopupClickClearsOnlyTheSelectionUnderIt)
{
    record (100'000);
    auto in = inspect();
    Mouse mouse (*editor);
    mouse.drag (atPixel (100), atPixel (300));
    ASSERT_TRUE (in.hasSelection());

    mouse.down (atPixel (500), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (in.hasSelection());

    mouse.down (atPixel (200), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (in.hasSelection());
    EXPECT_TRUE (processor->isFrozen());
}

TEST_F (Gesture, APressOnTheSelectionArmsTheExportAndDoesNothingElse)
{
    record (100'000);
    auto in = inspect();
    Mouse mouse (*editor);
    mouse.drag (atPixel (100), atPixel (300));

    mouse.click (atPixel (200));
    EXPECT_TRUE (in.exportDragArmed());
    EXPECT_TRUE (processor->isFrozen()); // no freeze toggle
    EXPECT_TRUE (in.hasSelection());
}

TEST_F (Gesture, TheMiddleButtonPansAHeldView)
{
    record (200'000, 64.0f); // a window of 90,000 samples over 200,000 recorded
    auto in = inspect();
    Mouse mouse (*editor);

    mouse.drag (atPixel (400), atPixel (500), juce::ModifierKeys::middleButtonModifier);
    EXPECT_FALSE (processor->isFrozen()); // a live view does not pan
    EXPECT_EQ (in.viewStartIndex(), 110'000);

    editor->setFrozen (true);
    in.select (120'000, 130'000);
    mouse.down (atPixel (400), juce::ModifierKeys::middleButtonModifier);
    EXPECT_FALSE (in.hasSelection());
    mouse.dragTo (atPixel (500)); // right: towards older audio
    EXPECT_EQ (in.frozenViewStart(), 110'000 - 10'135);
    EXPECT_EQ (in.viewStartIndex(), 110'000 - 10'135);
    mouse.up (atPixel (500));
    EXPECT_FALSE (in.cacheValid());
}

TEST_F (Gesture, TheWheelZoomsAndShiftWheelScrollsAHeldView)
{
    record (200'000);
    auto in = inspect();
    Mouse mouse (*editor);
    in.select (10, 20);

    mouse.wheel (atPixel (400), 0.1f); // 12.5 x 0.1 = 1.25 zoom steps
    EXPECT_FLOAT_EQ (in.zoomFactor(), 2.25f);
    EXPECT_FLOAT_EQ (processor->zoomFactor, 2.25f);
    EXPECT_EQ (in.visibleSamples(), 88'888); // from the recorded samples, not the ring
    EXPECT_EQ (in.viewStartIndex(), 200'000 - 88'888);
    EXPECT_FALSE (in.hasSelection());

    mouse.wheel ({ 400, 400 }, 0.1f); // over the toolbar: ignored
    EXPECT_FLOAT_EQ (in.zoomFactor(), 2.25f);

    mouse.wheel (atPixel (400), 100.0f); // clamped at the slider's end
    EXPECT_FLOAT_EQ (in.zoomFactor(), 64.0f);
    EXPECT_EQ (in.visibleSamples(), 3'125);

    // Shift and the wheel scroll a held view at once and keep the selection on its audio.
    editor->setFrozen (true);
    const int start = in.viewStartIndex();
    in.select (start + 1000, start + 2000);
    const auto selected = in.selectionPixels();
    mouse.wheel (atPixel (400), 0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (in.viewStartIndex(), start - 62); // 3,125 x 0.2 / 10
    EXPECT_TRUE (in.hasSelection());
    EXPECT_GT (in.selectionPixels().getX(), selected.getX());

    editor->showLogoMenu(); // the open panel keeps the wheel
    mouse.wheel (atPixel (400), -0.5f);
    EXPECT_FLOAT_EQ (in.zoomFactor(), 64.0f);
}

TEST_F (Gesture, ADoubleClickOnTheOpenPanelDoesNotReset)
{
    record (100'000, 8.0f);
    editor->setFrozen (true);
    editor->showLogoMenu();

    Mouse (*editor).click ({ 400, 300 }, 2);
    EXPECT_TRUE (processor->isFrozen());
    EXPECT_FLOAT_EQ (inspect().zoomFactor(), 8.0f);
}
}
