// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "WaveformEnvelope.h"

#include <vector>

namespace quillomat
{

// The glowing envelope of the visible window: per pixel column, how loud the samples it covers
// are, kept until something changes the picture; and its outline and glow, stroked once per
// change rather than on every frame.
class EnvelopePicture
{
public:
    // What is drawn, and what it was built for.
    struct CachedWaveform
    {
        float builtZoom = -1.0f;
        int builtTotalSamples = 0;
        int builtVisibleSamples = 0;
        std::vector<float> topEdge;    // fractions of the plot height, 0 at the top
        std::vector<float> bottomEdge;
        bool valid = false;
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

    void invalidate() noexcept { cache.valid = false; }
    const CachedWaveform& getCache() const noexcept { return cache; }

    // Builds the columns anew when the cache was invalidated or was built for another zoom,
    // ring, window or width; otherwise draws them as they are. The plot is given in the
    // window's coordinates: the glow is stretched about the window's top edge.
    void paint (juce::Graphics&, juce::Rectangle<int> plot, const EnvelopeSource&, float zoom, const Look&);

private:
    bool rebuildIfNeeded (const EnvelopeSource&, float zoom, int columns);
    juce::Path makeEnvelopePath (juce::Rectangle<int> plot, float ampScale) const;
    void buildShape (juce::Rectangle<int> plot, float ampScale);
    void fill (juce::Graphics&, const Look&) const;

    CachedWaveform cache;
    std::vector<float> columnTop, columnBottom, scratchTop, scratchBottom;

    // The envelope's outline and its glow's stroked outlines, as last built.
    struct Shape
    {
        float builtAmpScale = -1.0f;
        juce::Rectangle<int> builtPlot;
        juce::Path envelope;
        juce::Path glow[3];
    };

    Shape shape;
};

} // namespace quillomat
