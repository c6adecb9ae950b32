// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The pointer and the keyboard on the waveform, at the default 900 x 420: the waveform is
// drawn and handled in (4, 4, 892, 330), one pixel column per column of samples.

#include "EditorSupport.h"

using namespace quillomat;
using namespace quillomat::test;

namespace
{
constexpr int ringAt48k = 5'760'000;

class Gesture : public EditorTest
{
protected:
    // A window at zoom z over numSamples recorded at 48 kHz.
    void record (int numSamples, float zoom = 1.0f)
    {
        prepare (48000.0);
        processor->getEngine().getSettings().setZoomFactor (zoom);
        open();
        feedWhileTicking (numSamples, constant (0.25f));
    }
};

// A drag selects exactly the samples drawn in the columns it covers: column j draws the
// samples from viewStart + j * spc on, spc = ceil (visible / 892).
TEST_F (Gesture, ADragSelectsTheSamplesDrawnUnderIt)
{
    struct Case
    {
        const char* name;
        int recorded;
        float zoom;
        bool grid;
        int fromColumn, toColumn;
        std::int64_t start, end;
        bool wraps;
    };

    const Case cases[] = {
        // 90,000 visible from 10,000 on, 101 samples a column.
        { "zoom 64, over columns 495 to 504", 100'000, 64.0f, false, 495, 505, 10'000 + 101 * 495, 10'000 + 101 * 505 - 1, false },
        { "backwards over the same columns", 100'000, 64.0f, false, 505, 495, 10'000 + 101 * 495, 10'000 + 101 * 505 - 1, false },
        // 100,000 visible from 0 on, 113 samples a column.
        { "forwards", 100'000, 1.0f, false, 100, 300, 11'300, 33'899, false },
        // Columns 100 and 300 snap to the grid lines at 111 and 278 (2 and 5 sixteenths of 892).
        { "snapped to the grid lines", 100'000, 1.0f, true, 100, 300, 113 * 111, 113 * 278 - 1, false },
        { "past the right edge: up to the newest sample", 100'000, 1.0f, false, 800, 950, 90'400, 99'999, false },
        // A full ring whose window starts at 50,000: 6,458 samples a column.
        { "across the ring's end", ringAt48k + 50'000, 1.0f, false, 870, 892, 50'000 + 6458 * 870, 49'999, true },
    };

    for (const auto& c : cases)
    {
        restart();
        processor->getEngine().getSettings().setVisualPrefs (0.0f, c.grid);
        record (c.recorded, c.zoom);

        // Low enough to pass under the amplitude slider at the right edge.
        Mouse (*editor).drag (atColumn (c.fromColumn, 300), atColumn (c.toColumn, 300));

        const auto& selection = view().getSelection();
        ASSERT_TRUE (selection.exists) << c.name;
        EXPECT_EQ (selection.start, c.start % ringAt48k) << c.name;
        EXPECT_EQ (selection.end, c.end) << c.name;
        EXPECT_EQ (selection.wraps, c.wraps) << c.name;
        EXPECT_TRUE (processor->getEngine().getTakes().isFrozen()) << c.name;
        EXPECT_TRUE (view().isAutoFrozen()) << c.name;
        EXPECT_FALSE (view().getSelectionLayer().isPreviewVisible()) << c.name;
    }
}

// The selection's rectangle lies over the columns that draw its samples.
TEST_F (Gesture, TheSelectionIsDrawnOverItsColumns)
{
    record (100'000, 64.0f);
    Mouse (*editor).drag (atColumn (495), atColumn (505));
    EXPECT_EQ (view().getSelectionLayer().getPixels().getStart(), 495);
    EXPECT_EQ (view().getSelectionLayer().getPixels().getLength(), 10);

    view().getSelectionLayer().select (10'000 + 101 * 200 + 50, 10'000 + 101 * 210); // from inside column 200 into column 210
    EXPECT_EQ (view().getSelectionLayer().getPixels().getStart(), 200);
    EXPECT_EQ (view().getSelectionLayer().getPixels().getEnd(), 211);
}

TEST_F (Gesture, APreviewFollowsThePointerAndPulsesItsMovingEdge)
{
    record (100'000);
    Mouse mouse (*editor);

    mouse.down (atColumn (100));
    mouse.dragTo (atColumn (102)); // under 4 px: still a click
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelectionLayer().isPreviewVisible());

    mouse.dragTo (atColumn (160));
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_TRUE (view().getSelectionLayer().isPreviewVisible());
    EXPECT_EQ (view().getSelectionLayer().getPreviewPixels().getStart(), 100);
    EXPECT_EQ (view().getSelectionLayer().getPreviewPixels().getLength(), 60);

    mouse.dragTo (atColumn (40));
    EXPECT_EQ (view().getSelectionLayer().getPreviewPixels().getStart(), 40);
    EXPECT_EQ (view().getSelectionLayer().getPreviewPixels().getLength(), 60);
    mouse.up (atColumn (40));
    EXPECT_EQ (view().getSelectionLayer().getPixels().getStart(), 40);
    EXPECT_EQ (view().getSelectionLayer().getPixels().getLength(), 60);
}

TEST_F (Gesture, ClicksFreezeAndResumeAndADoubleClickResets)
{
    record (100'000, 8.0f);
    Mouse mouse (*editor);

    mouse.click (atColumn (400));
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().isAutoFrozen());

    view().getSelectionLayer().select (10, 20);
    mouse.click (atColumn (400));
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);

    // A third click neither toggles nor resets.
    mouse.click (atColumn (400), 3);
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());

    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (10, 20);
    mouse.click (atColumn (400), 2);
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_FLOAT_EQ (view().getZoom(), 1.0f);
    EXPECT_FLOAT_EQ (settings().zoomFactor, 1.0f);
    EXPECT_DOUBLE_EQ (slider ("zoom").getValue(), 1.0);

    // On the window's surface beside the waveform, a double click resets as well.
    editor->getViewHold().holdByUser();
    mouse.click ({ 2, 200 }, 2);
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
}

// Only the waveform selects: not the margin, not the toolbar, and not the strip between the
// waveform and the toolbar.
TEST_F (Gesture, PressesOutsideTheWaveformNeverSelect)
{
    record (100'000);

    for (auto from : { juce::Point<int> (2, 150), juce::Point<int> (400, 400), juce::Point<int> (400, 2),
                       juce::Point<int> (200, 350), juce::Point<int> (200, 335) })
    {
        Mouse (*editor).drag (from, from + juce::Point<int> (200, 0));
        EXPECT_FALSE (view().getSelection().exists) << from.toString();
        EXPECT_FALSE (processor->getEngine().getTakes().isFrozen()) << from.toString();
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // the logo opens the preferences
    }
}

// A right click changes nothing by itself (on the selection it opens the selection's menu);
// the menu's "Clear selection" clears only the selection.
TEST_F (Gesture, ThePopupClickLeavesTheSelectionToItsMenu)
{
    record (100'000);
    Mouse mouse (*editor);
    mouse.drag (atColumn (100), atColumn (300));
    ASSERT_TRUE (view().getSelection().exists);

    for (const int column : { 500, 200 })
    {
        mouse.down (atColumn (column), juce::ModifierKeys::rightButtonModifier);
        mouse.up (atColumn (column));
        EXPECT_TRUE (view().getSelection().exists) << column;
        juce::PopupMenu::dismissAllActiveMenus();
    }

    editor->getTakeFiles().actOnSelection (quillomat::TakeFiles::Action::clearSelection);
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
}

TEST_F (Gesture, APressOnTheSelectionArmsTheExportAndDoesNothingElse)
{
    record (100'000);
    Mouse mouse (*editor);
    mouse.drag (atColumn (100), atColumn (300));

    mouse.click (atColumn (200));
    EXPECT_TRUE (view().getSelectionLayer().isExportArmed());
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen()); // no freeze toggle
    EXPECT_TRUE (view().getSelection().exists);
}

// The middle button moves a held view by whole columns: 100 columns of 101 samples.
TEST_F (Gesture, TheMiddleButtonPansAHeldView)
{
    record (200'000, 64.0f); // a window of 90,000 samples over 200,000 recorded
    Mouse mouse (*editor);

    mouse.drag (atColumn (400), atColumn (500), juce::ModifierKeys::middleButtonModifier);
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen()); // a live view does not pan
    EXPECT_EQ (view().getViewStart(), 110'000);

    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (120'000, 130'000);
    mouse.down (atColumn (400), juce::ModifierKeys::middleButtonModifier);
    EXPECT_FALSE (view().getSelection().exists);
    mouse.dragTo (atColumn (500)); // right: towards older audio
    EXPECT_EQ (view().getFrozenViewStart(), 110'000 - 10'100);
    EXPECT_EQ (view().getViewStart(), 110'000 - 10'100);
    mouse.up (atColumn (500));
    EXPECT_EQ (view().getPicture().builtViewStart, 110'000 - 10'100); // the picture moved with it
}

TEST_F (Gesture, TheWheelZoomsAndShiftWheelScrollsAHeldView)
{
    record (200'000);
    Mouse mouse (*editor);
    view().getSelectionLayer().select (10, 20);

    mouse.wheel (atColumn (400), 0.1f); // 12.5 x 0.1 = 1.25, on the zoom control's steps of 0.1
    EXPECT_FLOAT_EQ (view().getZoom(), 2.3f);
    EXPECT_FLOAT_EQ (settings().zoomFactor, 2.3f);
    EXPECT_NEAR (slider ("zoom").getValue(), 2.3, 1.0e-6);
    EXPECT_EQ (view().getVisibleSamples(), 200'000); // 5,760,000 / 2.3, no more than is recorded
    EXPECT_EQ (view().getViewStart(), 0);
    EXPECT_FALSE (view().getSelection().exists);

    mouse.wheel ({ 450, 400 }, 0.1f); // over the toolbar: ignored
    EXPECT_FLOAT_EQ (view().getZoom(), 2.3f);

    mouse.wheel ({ 2, 200 }, 0.1f); // in the margin beside the plot: zooms
    EXPECT_GT (view().getZoom(), 2.3f);

    mouse.wheel (atColumn (400), 100.0f); // clamped at the slider's end
    EXPECT_FLOAT_EQ (view().getZoom(), 64.0f);
    EXPECT_EQ (view().getVisibleSamples(), 90'000); // as the zoom slider gives it

    // Shift and the wheel scroll a held view at once and keep the selection on its audio.
    editor->getViewHold().holdByUser();
    const int start = view().getViewStart();
    view().getSelectionLayer().select (start + 1000, start + 2000);
    const auto selected = view().getSelectionLayer().getPixels();
    mouse.wheel (atColumn (400), 0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (view().getViewStart(), start - 1'800); // 90,000 x 0.2 / 10
    EXPECT_TRUE (view().getSelection().exists);
    EXPECT_GT (view().getSelectionLayer().getPixels().getStart(), selected.getStart());

    editor->showPreferences(); // the open panel keeps the wheel
    mouse.wheel (atColumn (400), -0.5f);
    EXPECT_FLOAT_EQ (view().getZoom(), 64.0f);
}

TEST_F (Gesture, ADoubleClickOnTheOpenPanelDoesNotReset)
{
    record (100'000, 8.0f);
    editor->getViewHold().holdByUser();
    editor->showPreferences();

    Mouse (*editor).click ({ 400, 300 }, 2);
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FLOAT_EQ (view().getZoom(), 8.0f);
}

// The zoom control and the wheel give one window for one zoom, also while the ring fills: the
// ring's length over the zoom, no more than is recorded.
TEST_F (Gesture, TheWheelAndTheZoomControlGiveOneWindowPerZoom)
{
    const struct
    {
        int recorded;
        float wheelSteps; // in tenths of a zoom step's wheel
    } cases[] = { { 200'000, 0.08f }, { 2'000'000, 0.08f }, { 2'000'000, 0.4f }, { ringAt48k + 1000, 0.24f }, { 100'000, 5.0f } };

    for (const auto& c : cases)
    {
        restart();
        record (c.recorded);
        Mouse (*editor).wheel (atColumn (400), c.wheelSteps);
        const float zoom = view().getZoom();
        const int byWheel = view().getVisibleSamples();
        const int startByWheel = view().getViewStart();

        slider ("zoom").setValue (1.0, juce::sendNotificationSync);
        slider ("zoom").setValue (zoom, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (view().getZoom(), zoom);
        EXPECT_EQ (view().getVisibleSamples(), byWheel) << c.recorded << " recorded, zoom " << zoom;
        EXPECT_EQ (view().getViewStart(), startByWheel) << c.recorded << " recorded, zoom " << zoom;
        EXPECT_EQ (byWheel, std::min (std::min (c.recorded, ringAt48k), geometry::zoomWindow (ringAt48k, zoom)));
    }
}
}
