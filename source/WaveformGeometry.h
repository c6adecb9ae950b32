// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where the waveform sits in the window and how ring samples map onto it: the rectangles,
// the visible window of ring samples, index reduction, the column model, the vertical
// placement of the envelope and the 16-cell grid. Pure functions of their arguments, for
// the window (which holds the view state) and its tests.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "CaptureMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillomat::geometry
{

inline constexpr int gridDivisions = 16;
inline constexpr int minimumWindowSamples = 64;

// Where pointer positions are measured: the window less a 6 px margin and the 30 px toolbar.
inline juce::Rectangle<int> waveformBounds (int width, int height) noexcept
{
    return { 6, 6, std::max (0, width - 12), std::max (0, height - 12) - 30 };
}

// Where the waveform and everything over it is drawn: the window less 4 px on each side and
// a bottom strip of 30 px or a fifth of what is left, whichever is larger.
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

// An index reduced into [0, totalSamples), also for negative indices; 0 without a ring.
inline std::int64_t normalizeToBuffer (std::int64_t index, int totalSamples) noexcept
{
    return totalSamples <= 0 ? 0 : wrapIndex (index, totalSamples);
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
        return (int) normalizeToBuffer (view.frozenViewStart >= 0 ? view.frozenViewStart : view.frozenWritePosition,
                                        view.totalSamples);

    const int shown = std::min ({ view.totalSamples, view.validSamples, windowLength });
    return (int) normalizeToBuffer ((std::int64_t) view.writePosition - shown, view.totalSamples);
}

// x moved to the nearest of the divisions + 1 cell boundaries across width (halves away
// from zero); unchanged when there is no width or no division.
inline int SnapPixelToGrid (int x, int width, int divisions) noexcept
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
