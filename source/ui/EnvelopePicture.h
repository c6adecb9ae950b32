// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "WaveformEnvelope.h"

#include <cstdint>
#include <vector>

namespace quillomat
{

// The glowing envelope of the visible window: per pixel column, how loud the samples it covers
// are, and the drawing of any stretch of those columns with its outline and glow.
//
// The columns are kept from one update to the next. When the window moved on by whole columns
// over the same recording (a live view scrolling, a held view panned), an update moves the
// columns along and works out only those that came into view or whose samples changed, and says
// which; otherwise it works them all out again.
class EnvelopePicture
{
public:
    // What is drawn, and what it was built for.
    struct CachedWaveform
    {
        float builtZoom = -1.0f;
        int builtTotalSamples = 0;
        int builtVisibleSamples = 0;
        int builtViewStart = 0;
        std::vector<float> topEdge;    // fractions of the plot height, 0 at the top
        std::vector<float> bottomEdge;
        bool valid = false;            // up to date with the last update's source
        int revision = 0;              // counts the updates that changed anything drawn
    };

    // How this frame draws it: the colours and alphas change every frame, the shape does not.
    struct Look
    {
        juce::Colour colour;
        float ampScale = 1.0f;
        float staleness = 1.0f; // 0 right after the recording grew, 1 once it has settled
        float level = 0.0f;     // the smoothed input level, 0 to 1
        float pulsePhase = 0.0f;
        int visibleSamples = 0;
    };

    // What an update changed, in the plot's pixel columns.
    struct Change
    {
        bool everything = false;               // every column, now for another window of samples
        int shift = 0;                         // columns the picture moved left (right when negative)
        std::vector<juce::Range<int>> columns; // after the shift, the columns drawn differently

        bool any() const noexcept { return everything || shift != 0 || ! columns.empty(); }
    };

    // How many pixel columns past its own a column's outline and glow may reach.
    static constexpr int reach = 6;

    // The next update checks what moved or changed; after forget it works out every column.
    void invalidate() noexcept { cache.valid = false; }
    void forget() noexcept { cache.valid = built.hasData = false; }
    const CachedWaveform& getCache() const noexcept { return cache; }
    int getColumns() const noexcept { return (int) cache.topEdge.size(); }

    // Brings the columns up to date with the source, unless they already are (see above).
    Change update (const EnvelopeSource&, float zoom, int columns);

    // Samples at these positions of the recording changed other than by being recorded anew
    // (history filled in): the next update works out the columns that draw them.
    void samplesChanged (juce::Range<std::int64_t> positions);

    // Draws the columns in range where they lie in the plot (given in the window's coordinates:
    // the glow is stretched about the window's top edge), limited to their own pixel columns.
    // At the first and last column the outline's caps and the glow spill past the plot. One more
    // pixel column past the range's right end is drawn too (it is needed for the range's own).
    void draw (juce::Graphics&, juce::Rectangle<int> plot, juce::Range<int> range, const Look&) const;

private:
    // The window of samples the columns were worked out for.
    struct Grid
    {
        int samplesPerColumn = 0, totalSamples = 0, viewStart = 0, columns = 0;
        ChannelMode channelMode = ChannelMode::stereo;
        bool full = false, hasData = false;
        std::int64_t recordedUpTo = 0;
    };

    static Grid gridOf (const EnvelopeSource&, int columns);
    bool movedAlong (const Grid& now, int& shift) const;
    void workOut (const EnvelopeSource&, juce::Range<int> range);
    static void columnsOfPositions (juce::Range<std::int64_t> positions, int viewStart, const Grid&, std::vector<juce::Range<int>>& into);
    void shiftColumns (int shift);

    CachedWaveform cache;
    Grid built;
    std::vector<float> rawTop, rawBottom; // before smoothing
    std::vector<juce::Range<std::int64_t>> changedPositions;
};

} // namespace quillomat
