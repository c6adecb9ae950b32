// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ui/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillomat::geometry;

namespace
{
using Rect = juce::Rectangle<int>;

TEST (Geometry, RectanglesAtTheDefaultAndTheSmallestSize)
{
    struct Case
    {
        int width, height;
        Rect plot, clip;
        juce::Rectangle<float> panel;
    };

    // At each size the backdrop sits 2 px inside the plot and the grid clip 2 px inside the
    // backdrop. At 900 x 420 the plot runs from 4 to 896 across, the panel from 6 to 894 and the
    // clip from 8 to 892.
    const Case cases[] = {
        { 900, 420, { 4, 4, 892, 330 }, { 8, 8, 884, 322 }, { 6.0f, 6.0f, 888.0f, 326.0f } },
        { 600, 300, { 4, 4, 592, 234 }, { 8, 8, 584, 226 }, { 6.0f, 6.0f, 588.0f, 230.0f } },
        { 2400, 1350, { 4, 4, 2392, 1074 }, { 8, 8, 2384, 1066 }, { 6.0f, 6.0f, 2388.0f, 1070.0f } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (plotArea (c.width, c.height), c.plot) << c.width << "x" << c.height;
        EXPECT_EQ (backdrop (plotArea (c.width, c.height)), c.panel) << c.width << "x" << c.height;
        EXPECT_EQ (gridClip (backdrop (plotArea (c.width, c.height))), c.clip) << c.width << "x" << c.height;
    }

    // A window with no room left gives empty areas, not negative widths.
    EXPECT_EQ (plotArea (0, 0).getWidth(), 0);
    EXPECT_EQ (backdrop (plotArea (0, 0)).getWidth(), 0.0f);
}

TEST (Geometry, ZoomWindow)
{
    // The window is the total divided by the zoom, at most the total. 5,760,000 at zoom 4 gives
    // 1,440,000, and zoom 0.5 on 1,000 stays 1,000. 1,000 at zoom 64 is expected to give 64, not
    // 15, and 50 at zoom 8 stays 50. A zero, negative or NaN zoom gives an empty window.
    const std::tuple<int, float, int> cases[] = {
        { 5'760'000, 64.0f, 90'000 }, { 5'760'000, 1.0f, 5'760'000 }, { 5'760'000, 4.0f, 1'440'000 },
        { 1000, 64.0f, 64 },          { 50, 8.0f, 50 },               { 0, 1.0f, 0 },
        { 1000, 0.0f, 0 },            { 1000, -2.0f, 0 },             { 1000, std::numeric_limits<float>::quiet_NaN(), 0 },
        { 1000, 0.5f, 1000 },
    };

    for (const auto& [total, zoom, expected] : cases)
        EXPECT_EQ (zoomWindow (total, zoom), expected) << total << " at zoom " << zoom;
}

TEST (Geometry, RingIndicesWrapBothWaysAndAreZeroWithoutARing)
{
    // Indices wrap into 0..total-1 from either side: -1 becomes 99 and -101 also becomes 99. The
    // last case lies outside 32 bits and still leaves a remainder of -1, so it gives 99. A total
    // of zero gives 0.
    const std::tuple<std::int64_t, int, std::int64_t> cases[] = {
        { -1, 100, 99 }, { -100, 100, 0 }, { -101, 100, 99 }, { 250, 100, 50 }, { 99, 100, 99 },
        { 7, 0, 0 },     { -7, 0, 0 },     { -10'000'000'001LL, 100, 99 },
    };

    for (const auto& [index, total, expected] : cases)
        EXPECT_EQ (quillomat::wrapIndex (index, total), expected) << index << " in " << total;
}

TEST (Geometry, VisualStartIndex)
{
    struct Case
    {
        const char* name;
        int window;
        ViewState view;
        int expected;
    };

    // The live full ring starts the window 12,000 samples behind its third value, wrapped: 10 -
    // 12,000 + 48,000 = 36,010. In the held cases the start is the fifth value or, when that is
    // -1, the sixth. Each is wrapped into the ring of 100, so 250 gives 50 and -30 gives 70.
    const Case cases[] = {
        { "live, full ring", 12'000, { 48'000, 48'000, 10 }, 36'010 },
        { "live, ring still filling", 12'000, { 48'000, 5'000, 5'000 }, 0 },
        { "held, no start set", 10, { 100, 100, 0, true, -1, 70 }, 70 },
        { "held, start beyond the ring", 10, { 100, 100, 0, true, 250, 70 }, 50 },
        { "held, negative write position", 10, { 100, 100, 0, true, -1, -30 }, 70 },
        { "empty window", 0, { 48'000, 48'000, 10 }, 0 },
        { "no ring yet", 100, { 0, 0, 0 }, 0 },
        { "nothing recorded", 100, { 48'000, 0, 0 }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (visualStartIndex (c.window, c.view), c.expected) << c.name;
}

TEST (Geometry, snapPixelToGrid)
{
    // With 100 px in 16 cells the boundaries are k x 6.25 truncated (0, 6, 12, ..., 37, ...). So
    // 37 stays, 3 goes to the nearer 0, and -5 goes to -6, a cell left of 0. At width 128, 4 sits
    // halfway between 0 and 8 and is expected at 8. A zero width or zero divisions leave x as it
    // is.
    const std::tuple<int, int, int, int> cases[] = {
        { 37, 100, 16, 37 }, { 3, 100, 16, 0 },  { 100, 100, 16, 100 }, { 50, 100, 16, 50 },
        { 37, 0, 16, 37 },   { 37, 100, 0, 37 }, { 4, 128, 16, 8 },      { -5, 100, 16, -6 },
    };

    for (const auto& [x, width, divisions, expected] : cases)
        EXPECT_EQ (snapPixelToGrid (x, width, divisions), expected) << x << " across " << width;

    // Every result for x inside the width is one of the 17 cell boundaries.
    for (int x = 0; x <= 888; ++x)
    {
        const int snapped = snapPixelToGrid (x, 888, 16);
        bool onBoundary = false;

        // The boundaries truncate k x 55.5 as the loop does, so a result rounded any other way
        // fails.
        for (int k = 0; k <= 16; ++k)
            onBoundary = onBoundary || snapped == (int) (k * 888 / 16.0);

        ASSERT_TRUE (onBoundary) << x;
    }
}

TEST (Geometry, ColumnsAndVerticalPlacement)
{
    EXPECT_EQ (samplesPerColumn (1000, 592), 2); // 1,184 samples across, 184 past the window
    EXPECT_EQ (samplesPerColumn (592, 592), 1);
    EXPECT_EQ (samplesPerColumn (10, 592), 1);
    // 115,200,000 over 2,392 columns leaves 1,280 samples past 48,160 a column, so the ceiling is
    // 48,161. A zero width is expected to give 1.
    EXPECT_EQ (samplesPerColumn (115'200'000, 2392), 48'161);
    EXPECT_EQ (samplesPerColumn (1000, 0), 1);

    EXPECT_FLOAT_EQ (envelopeY (0.3f, 4.0f, 4.0f, 330.0f), 4.0f);           // clamped to the top
    // The second value scales the distance from 0.5. 0.45 at 4 is 0.5 - 0.2 of the height 100, so
    // y is 30. 0.3 at 4 would reach 0.5 - 0.8 and is clamped to the top.
    EXPECT_FLOAT_EQ (envelopeY (0.45f, 4.0f, 0.0f, 100.0f), 30.0f);
    EXPECT_FLOAT_EQ (envelopeY (0.5f, 0.25f, 4.0f, 330.0f), 169.0f);        // the centre line stays put
    EXPECT_FLOAT_EQ (envelopeY (1.0f, 1.0f, 4.0f, 330.0f), 334.0f);

    // Line k sits k sixteenths of the width past the left, truncated: 892 / 16 = 55.75 gives 55,
    // and 15 x 55.75 = 836.25 gives 836.
    EXPECT_EQ (gridLineX (0, 4, 892), 4);
    EXPECT_EQ (gridLineX (1, 4, 892), 4 + 55);
    EXPECT_EQ (gridLineX (15, 4, 892), 4 + 836);
}

// A drag across columns selects the samples drawn in them, as far as they lie in the window.
TEST (Geometry, OffsetsUnderColumns)
{
    struct Case
    {
        int from, to, visible;
        std::int64_t first, last;
    };

    const Case cases[] = {
        { 495, 505, 90'000, 49'995, 51'004 },         // 101 samples a column
        { 800, 892, 100'000, 90'400, 99'999 },        // the last column reaches past the window
        { 0, 892, 5'760'000, 0, 5'759'999 },
        { 600, 700, 1000, 1200, 999 },                // columns past the window: nothing
        { 5, 5, 90'000, 505, 504 },                   // no columns: nothing
    };

    for (const auto& c : cases)
    {
        // Columns from up to, but not including, to are covered, each ceil (visible / 892) samples
        // wide. Last is clamped to visible - 1. 90,000 gives 101 a column, so 495..505 covers
        // 49,995 to 51,004. An empty span shows as last below first.
        const auto span = offsetsUnderColumns (c.from, c.to, c.visible, 892);
        EXPECT_EQ (span.first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ (span.last, c.last) << c.from << ".." << c.to;
        EXPECT_EQ (span.isEmpty(), c.last < c.first) << c.from << ".." << c.to;
    }
}

// A selection is drawn over the columns that draw its samples; one that passes the view's first
// sample in two pieces.
TEST (Geometry, SelectionColumns)
{
    struct Case
    {
        const char* name;
        int viewStart, visible;
        std::int64_t start, end;
        juce::Range<int> first, second;
    };

    const int t = 5'760'000;
    // With the whole ring visible each column draws 6,458 samples. Viewed from 1,000, the fourth
    // selection begins at offset 5,000,000 (column 774) and runs to the right edge. It then
    // continues from the view's first sample up to offset 100,000, in columns 0 to 15.
    const Case cases[] = {
        { "the first half of 1,000 samples, 2 a column", 0, 1000, 0, 499, { 0, 250 }, {} },
        { "one sample", 0, 1000, 250, 250, { 125, 126 }, {} },
        { "across the ring's end, as the view is", t - 500, 1000, t - 100, 99, { 200, 300 }, {} },
        { "across the view's left edge: two pieces", 1000, t, 5'001'000, 101'000, { 774, 892 }, { 0, 16 } },
        { "outside the view: no width", 1000, 1000, 100, 200, { 892, 892 }, {} },
        { "no view", 0, 0, 0, 10, {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto columns = selectionColumns (c.start, c.end, c.viewStart, c.visible, t, 892);
        EXPECT_EQ (columns.first, c.first) << c.name;
        EXPECT_EQ (columns.second, c.second) << c.name;
    }
}
}
