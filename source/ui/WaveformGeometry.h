// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where the waveform sits in the window and how ring samples map onto it: the rectangles,
// the visible window of ring samples, index reduction, the column model (by which samples
// become pixel columns, and pointer positions become samples), the vertical placement of the
// envelope and the 16-cell grid. Pure functions of their arguments, for the waveform view
// (which holds the view state) and its tests.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "engine/CaptureMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillomat::geometry
{

inline constexpr int gridDivisions = 16;
inline constexpr int minimumWindowSamples = 64;

// Where the waveform and everything over it is drawn, and where the pointer handles it: the
// window less 4 px on each side and a bottom strip of 30 px or a fifth of what is left,
// whichever is larger.
inline juce::Rectangle<int> plotArea (int width, int height) noexcept
{
    const int reducedHeight = std::max (0, height - 8);
    return { 4, 4, std::max (0, width - 8), reducedHeight - std::max (30, reducedHeight / 5) };
}

// The rounded panel behind the waveform.
inline juce::Rectangle<float> backdrop (juce::Rectangle<int> plot) noexcept
{
    return { (float) plot.getX() + 2.0f, (float) plot.getY() + 2.0f,
             (float) std::max (0, plot.getWidth() - 4), (float) std::max (0, plot.getHeight() - 4) };
}

// The clip region for the grid lines, just inside the backdrop.
inline juce::Rectangle<int> gridClip (juce::Rectangle<float> panel) noexcept
{
    return { juce::roundToInt (panel.getX()) + 2, juce::roundToInt (panel.getY()) + 2,
             std::max (0, juce::roundToInt (panel.getWidth()) - 4), std::max (0, juce::roundToInt (panel.getHeight()) - 4) };
}

// How many ring samples a ring of totalSamples shows across the waveform at a zoom: the
// whole ring at 1, a sixty-fourth at 64, never fewer than 64 samples.
inline int zoomWindow (int totalSamples, float zoom) noexcept
{
    if (totalSamples <= 0 || ! (zoom > 0.0f))
        return 0;

    if (totalSamples < minimumWindowSamples)
        return totalSamples;

    const float samples = std::trunc ((float) totalSamples / zoom);
    return samples >= (float) totalSamples ? totalSamples : std::max (minimumWindowSamples, (int) samples);
}

// What decides where a window of ring samples starts.
struct ViewState
{
    int totalSamples = 0;        // ring capacity
    int validSamples = 0;        // samples recorded so far
    int writePosition = 0;       // where the next sample goes
    bool frozen = false;         // the view is held, by the user or by a capture
    int frozenViewStart = 0;     // left edge of a held view, or negative when none was set
    int frozenWritePosition = -1;
};

// The ring index at the left edge of a window of windowLength samples. A live window ends
// just before the write position (or starts at the oldest sample while the ring fills); a
// held window stays where it was put.
inline int visualStartIndex (int windowLength, const ViewState& view) noexcept
{
    if (windowLength <= 0 || view.totalSamples <= 0 || view.validSamples <= 0)
        return 0;

    if (view.frozen)
        return (int) wrapIndex (view.frozenViewStart >= 0 ? view.frozenViewStart : view.frozenWritePosition,
                                        view.totalSamples);

    const int shown = std::min ({ view.totalSamples, view.validSamples, windowLength });
    return (int) wrapIndex ((std::int64_t) view.writePosition - shown, view.totalSamples);
}

// x moved to the nearest of the divisions + 1 cell boundaries across width (halves away
// from zero); unchanged when there is no width or no division.
inline int snapPixelToGrid (int x, int width, int divisions) noexcept
{
    if (width <= 0 || divisions <= 0)
        return x;

    const double cell = std::round ((double) x / (double) width * (double) divisions);
    return (int) (cell / (double) divisions * (double) width);
}

// Ring samples each pixel column of the plot covers: the window spread over the columns,
// rounded up, at least one.
inline int samplesPerColumn (int visibleSamples, int columns) noexcept
{
    if (columns <= 0)
        return 1;

    return std::max (1, (int) (((std::int64_t) visibleSamples + columns - 1) / columns));
}

// The window offsets (from the view's first sample) that a drag across the pixel columns
// [fromColumn, toColumn) selects: the samples drawn in those columns, as far as they lie
// inside the window of visibleSamples. Empty (last < first) when none does.
struct OffsetSpan
{
    std::int64_t first = 0;
    std::int64_t last = -1;

    bool isEmpty() const noexcept { return last < first; }
};

inline OffsetSpan offsetsUnderColumns (int fromColumn, int toColumn, int visibleSamples, int columns) noexcept
{
    const auto spc = (std::int64_t) samplesPerColumn (visibleSamples, columns);
    return { fromColumn * spc, std::min (toColumn * spc, (std::int64_t) visibleSamples) - 1 };
}

// The pixel columns [start, end) that draw the window offsets first..last (inclusive), held
// inside the columns; a span past the last column has no width there.
inline juce::Range<int> columnsDrawing (std::int64_t firstOffset, std::int64_t lastOffset, int visibleSamples, int columns) noexcept
{
    const auto spc = (std::int64_t) samplesPerColumn (visibleSamples, columns);
    const auto start = (int) std::min ((std::int64_t) columns, firstOffset / spc);
    const auto end = (int) std::min ((std::int64_t) columns, lastOffset / spc + 1);
    return { start, std::max (start, end) };
}

// The columns that draw a selection of ring indices start..end (inclusive) in a view of
// visibleSamples from viewStart on: the first range, and, when the selection passes the view's
// first sample, a second one from column 0 (its tail shows at the right, its head at the left).
// A selection outside the view has no width at the right edge.
struct SelectionColumns
{
    juce::Range<int> first, second;
};

inline SelectionColumns selectionColumns (std::int64_t start, std::int64_t end, int viewStart, int visibleSamples,
                                          int totalSamples, int columns) noexcept
{
    if (columns <= 0 || totalSamples <= 0 || visibleSamples <= 0)
        return {};

    const auto viewFirst = wrapIndex (viewStart, totalSamples);
    const auto fromStart = wrapIndex (wrapIndex (start, totalSamples) - viewFirst, totalSamples);
    const auto fromEnd = wrapIndex (wrapIndex (end, totalSamples) - viewFirst, totalSamples);

    if (fromEnd < fromStart)
    {
        const auto tail = columnsDrawing (fromStart, fromStart, visibleSamples, columns).getStart();
        return { { tail, columns }, columnsDrawing (0, fromEnd, visibleSamples, columns) };
    }

    return { columnsDrawing (fromStart, fromEnd, visibleSamples, columns), {} };
}

// The y of an envelope point stored as a fraction of the plot height (0 top, 0.5 centre,
// 1 bottom), stretched about the centre line by the amplitude scale and held inside the plot.
inline float envelopeY (float fraction, float ampScale, float plotY, float plotHeight) noexcept
{
    return plotY + plotHeight * juce::jlimit (0.0f, 1.0f, (fraction - 0.5f) * ampScale + 0.5f);
}

// The x of grid line k (0 to 15) across the plot.
inline int gridLineX (int k, int plotX, int plotWidth) noexcept
{
    return plotX + (int) ((double) k / (double) gridDivisions * (double) plotWidth);
}

} // namespace quillomat::geometry
