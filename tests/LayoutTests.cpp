// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where everything sits, at the default, the smallest and the largest window.

#include "EditorSupport.h"
#include "ui/WindowLayout.h"

using namespace quillomat;
using namespace quillomat::test;

namespace
{
using Rect = juce::Rectangle<int>;

// Compares every rectangle the layout functions give for three window sizes with a hand-written
// table, so a changed margin or size fails under its own name and size. The rows show the rules:
// the toolbar row sits 36 px above the bottom (420 - 36 = 384), zoom starts 175 px from the right
// (900 - 175 = 725), and the panel is centred ((900 - 600) / 2 = 150, (420 - 280) / 2 = 70).
TEST (Layout, EverythingSitsWhereItShouldAtEachWindowSize)
{
    // One row per window size: the window's width and height, then the expected rectangles in the
    // order the braces of each row list them.
    struct Case
    {
        int width, height;
        // Its inner braces fill a layout::ToolbarBounds directly, nine rectangles per row.
        layout::ToolbarBounds toolbar;
        Rect waveform, panelBox, grid, bufferLabel, bufferBox, hueLabel, hue, tip;
        Rect takesLabel, takesFolder, takeFormat;
        Rect keepHistory, historyNote, keptHistories;
    };

    // The logo stretches to fill the toolbar's gap: 270 + 446 = 716 ends 9 px before zoom at 725,
    // and 270 + 1946 = 2216 before 2225. The amp slider is centred vertically at 28 px from the
    // right ((420 - 140) / 2 = 140). The tip is 650 wide and centred when it fits ((2400 - 650) /
    // 2 = 875), but only 580 wide at x 10 in the 600 px window.
    const Case cases[] = {
        { 900, 420,
          { { 6, 384, 80, 30 }, { 87, 385, 28, 28 }, { 119, 388, 24, 22 }, { 146, 384, 30, 30 }, { 176, 384, 30, 30 },
            { 206, 384, 40, 30 }, { 725, 386, 140, 26 }, { 872, 140, 20, 140 }, { 270, 386, 446, 26 } },
          { 4, 4, 892, 330 }, { 150, 70, 600, 280 }, { 170, 150, 540, 24 }, { 170, 182, 110, 24 }, { 280, 182, 140, 24 },
          { 170, 214, 80, 24 }, { 250, 214, 280, 24 }, { 125, 285, 650, 95 },
          { 170, 246, 80, 24 }, { 250, 246, 332, 24 }, { 590, 246, 140, 24 },
          { 170, 278, 190, 24 }, { 360, 278, 239, 24 }, { 607, 278, 123, 24 } },
        { 600, 300,
          { { 6, 264, 80, 30 }, { 87, 265, 28, 28 }, { 119, 268, 24, 22 }, { 146, 264, 30, 30 }, { 176, 264, 30, 30 },
            { 206, 264, 40, 30 }, { 425, 266, 140, 26 }, { 572, 80, 20, 140 }, { 270, 266, 146, 26 } },
          { 4, 4, 592, 234 }, { 100, 12, 400, 276 }, { 120, 92, 340, 24 }, { 120, 124, 110, 24 }, { 230, 124, 140, 24 },
          { 120, 156, 80, 24 }, { 200, 156, 80, 24 }, { 10, 165, 580, 95 },
          { 120, 188, 80, 24 }, { 200, 188, 179, 24 }, { 387, 188, 93, 24 },
          { 120, 220, 190, 24 }, { 310, 220, 106, 24 }, { 424, 220, 56, 24 } },
        { 2400, 1350,
          { { 6, 1314, 80, 30 }, { 87, 1315, 28, 28 }, { 119, 1318, 24, 22 }, { 146, 1314, 30, 30 }, { 176, 1314, 30, 30 },
            { 206, 1314, 40, 30 }, { 2225, 1316, 140, 26 }, { 2372, 605, 20, 140 }, { 270, 1316, 1946, 26 } },
          { 4, 4, 2392, 1074 }, { 400, 225, 1600, 900 }, { 420, 305, 1540, 24 }, { 420, 337, 110, 24 }, { 530, 337, 140, 24 },
          { 420, 369, 80, 24 }, { 500, 369, 1280, 24 }, { 875, 1215, 650, 95 },
          { 420, 401, 80, 24 }, { 500, 401, 1332, 24 }, { 1840, 401, 140, 24 },
          { 420, 433, 190, 24 }, { 610, 433, 1222, 24 }, { 1840, 433, 140, 24 } },
    };

    for (const auto& c : cases)
    {
        const Rect window (0, 0, c.width, c.height);
        // Used only in failure messages, to tell which row failed.
        const auto size = juce::String (c.width) + "x" + juce::String (c.height);
        const auto toolbar = layout::toolbar (window);
        // Computed once per size, so every panel field compared comes from the same call.
        const auto panel = layout::preferencesPanel (window);

        // Pairs each name with its computed and expected rectangle, so one loop makes all 23
        // checks.
        const std::pair<const char*, std::pair<Rect, Rect>> rects[] = {
            { "freeze", { toolbar.freeze, c.toolbar.freeze } },    { "capture", { toolbar.capture, c.toolbar.capture } },
            { "refresh", { toolbar.refresh, c.toolbar.refresh } }, { "mid", { toolbar.mid, c.toolbar.mid } },
            { "side", { toolbar.side, c.toolbar.side } },          { "stereo", { toolbar.stereo, c.toolbar.stereo } },
            { "zoom", { toolbar.zoom, c.toolbar.zoom } },          { "amp", { toolbar.amp, c.toolbar.amp } },
            { "logo", { toolbar.logo, c.toolbar.logo } },          { "waveform", { layout::waveform (window), c.waveform } },
            { "panel", { panel.box, c.panelBox } },                { "grid", { panel.grid, c.grid } },
            { "buffer label", { panel.bufferLabel, c.bufferLabel } }, { "buffer box", { panel.bufferBox, c.bufferBox } },
            { "hue label", { panel.hueLabel, c.hueLabel } },       { "hue", { panel.hue, c.hue } },
            { "tip", { layout::reaperHint (window), c.tip } },
            { "takes label", { panel.takesLabel, c.takesLabel } }, { "takes folder", { panel.takesFolder, c.takesFolder } },
            { "take format", { panel.takeFormat, c.takeFormat } },
            { "keep history", { panel.keepHistory, c.keepHistory } }, { "history note", { panel.historyNote, c.historyNote } },
            { "kept histories", { panel.keptHistories, c.keptHistories } },
        };

        // A mismatch prints the computed rectangle as text, ready to copy into the table.
        for (const auto& [name, pair] : rects)
            EXPECT_EQ (pair.first, pair.second) << size << " " << name << ": " << pair.first.toString();
    }
}

// The window lays its parts out by these rectangles, and the pointer and the picture share
// the waveform's.
class LaidOut : public EditorTest
{
};

// Checks that the editor really places its children at the layout's rectangles, at a size (1000 x
// 500) that is not in the table.
TEST_F (LaidOut, TheWindowsPartsTakeTheirRectangles)
{
    open().setSize (1000, 500);
    // The expected rectangles come from the editor's own local bounds, the frame its children's
    // bounds are given in.
    const auto window = editor->getLocalBounds();
    const auto expected = layout::toolbar (window);

    EXPECT_EQ (button ("freeze").getBoundsInParent(), expected.freeze);
    EXPECT_EQ (slider ("amp").getBoundsInParent(), expected.amp);
    EXPECT_EQ (editor->getWaveformBounds(), layout::waveform (window));

    // The waveform covers its plot and the glow under it, and takes presses down to the plot's
    // bottom edge (its margins included); the presses under it are the window's.
    const auto plot = layout::waveform (window);
    // The view reaches below the plot by a fiftieth of the plot's bottom plus twice
    // EnvelopePicture::reach. A plot ending at 400 gives 400 + 8 + 2 * reach.
    const int glowBottom = plot.getBottom() + plot.getBottom() / 50 + 2 * EnvelopePicture::reach;
    // Full window width, from the top edge down to the glow's bottom.
    EXPECT_EQ (view().getBounds(), window.withHeight (glowBottom));
    // The plot's first and last pixels are inside the view's hit area.
    EXPECT_TRUE (view().hitTest (plot.getX(), plot.getY()));
    EXPECT_TRUE (view().hitTest (plot.getRight() - 1, plot.getBottom() - 1));
    // One pixel left of the plot still counts, since the plot's margins take presses.
    EXPECT_TRUE (view().hitTest (plot.getX() - 1, plot.getY()));
    // The first row below the plot is refused, so presses there reach the window.
    EXPECT_FALSE (view().hitTest (plot.getX(), plot.getBottom()));
    EXPECT_EQ (toast().getBounds(), layout::reaperHint (window));

    // The hue slider and panel are checked only once the panel has been shown.
    editor->showPreferences();
    EXPECT_EQ (slider ("hue").getBoundsInParent(), layout::preferencesPanel (window).hue);
    EXPECT_EQ (editor->getPreferencesPanelBounds(), layout::preferencesPanel (window).box);
}
}
