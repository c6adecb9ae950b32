// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EnvelopePicture.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace quillomat
{
namespace
{
const juce::PathStrokeType::JointStyle envelopeJoint = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle envelopeCap = juce::PathStrokeType::rounded;

// The glow's three strokes, from the thinnest: alpha (times the glow) and width.
constexpr std::pair<float, float> glowStrokes[] = { { 0.22f, 2.0f }, { 0.14f, 3.4f }, { 0.08f, 5.0f } };
constexpr float glowStrokeStep = 0.08f; // each stroke lies this much below the one before
} // namespace

void EnvelopePicture::paint (juce::Graphics& g, juce::Rectangle<int> plot, const EnvelopeSource& source, float zoom, const Look& look)
{
    if (rebuildIfNeeded (source, zoom, plot.getWidth()) || shape.builtAmpScale != look.ampScale || shape.builtPlot != plot)
        buildShape (plot, look.ampScale);

    fill (g, look);
}

bool EnvelopePicture::rebuildIfNeeded (const EnvelopeSource& source, float zoom, int columns)
{
    if (cache.valid && cache.builtZoom == zoom && cache.builtTotalSamples == source.totalSamples
        && cache.builtVisibleSamples == source.visibleSamples && (int) cache.topEdge.size() == columns)
        return false;

    cache.builtZoom = zoom;
    cache.builtTotalSamples = source.totalSamples;
    cache.builtVisibleSamples = source.visibleSamples;

    if ((int) cache.topEdge.size() != columns)
    {
        cache.topEdge.assign ((size_t) columns, 0.5f);
        cache.bottomEdge.assign ((size_t) columns, 0.5f);
    }

    if (source.channels.left != nullptr && source.totalSamples > 0 && source.visibleSamples > 0 && columns > 0)
    {
        buildEnvelopeColumns (source, columns, columnTop, columnBottom);

        if (columns > 2)
        {
            smoothColumns (columnTop, scratchTop);
            smoothColumns (columnBottom, scratchBottom);
            columnTop.swap (scratchTop);
            columnBottom.swap (scratchBottom);
        }

        std::copy (columnTop.begin(), columnTop.end(), cache.topEdge.begin());
        std::copy (columnBottom.begin(), columnBottom.end(), cache.bottomEdge.begin());
    }

    cache.valid = true;
    return true;
}

juce::Path EnvelopePicture::makeEnvelopePath (juce::Rectangle<int> plot, float ampScale) const
{
    const auto& top = cache.topEdge;
    const auto& bottom = cache.bottomEdge;
    const int n = (int) top.size();

    juce::Path path;

    if (n == 0)
        return path;

    path.preallocateSpace (4 * n);

    const auto x0 = (float) plot.getX();
    auto yOf = [&] (float fraction)
    { return geometry::envelopeY (fraction, ampScale, (float) plot.getY(), (float) plot.getHeight()); };

    // One closed outline: the lower edge left to right, then the upper edge back.
    path.startNewSubPath (x0, yOf (bottom[0]));

    for (int j = 1; j < n; ++j)
        path.lineTo (x0 + (float) j, yOf (bottom[(size_t) j]));

    for (int j = n - 1; j >= 0; --j)
        path.lineTo (x0 + (float) j, yOf (top[(size_t) j]));

    path.closeSubPath();
    return path;
}

// The envelope and the outlines of its glow change only with the cache, the amplitude scale
// or the size, while their colours and alphas change every frame; stroking them is the
// costly part of a frame, so it is done here and not in every paint.
void EnvelopePicture::buildShape (juce::Rectangle<int> plot, float ampScale)
{
    shape.builtAmpScale = ampScale;
    shape.builtPlot = plot;
    shape.envelope = makeEnvelopePath (plot, ampScale);

    // The glow sits a little lower than the envelope, the more so the further down the window.
    auto glowPath = shape.envelope;
    glowPath.applyTransform (juce::AffineTransform::translation (0.0f, -0.15f).scaled (1.0f, 1.01f));

    for (size_t k = 0; k < std::size (glowStrokes); ++k)
    {
        shape.glow[k].clear();
        juce::PathStrokeType (glowStrokes[k].second, envelopeJoint, envelopeCap).createStrokedPath (shape.glow[k], glowPath);
    }
}

void EnvelopePicture::fill (juce::Graphics& g, const Look& look) const
{
    const auto& envelope = shape.envelope;

    if (envelope.isEmpty())
        return;

    const float fresh = 1.0f - look.staleness;
    const float level = look.level;
    const auto colour = look.colour;

    const float glow = juce::jlimit (0.0f, 1.0f, 0.6f * level + fresh * (1.0f + 0.4f * (0.2f + 0.1f * std::sin (0.8f * look.pulsePhase))));

    // Thinner outlines for long windows, thicker with a loud input.
    const float baseWidth = juce::jlimit (1.2f, 1.9f, 1.9f - 0.7f * (float) (look.visibleSamples - 2000) / 198000.0f);
    const float outlineWidth = juce::jlimit (1.2f, 3.0f, 1.2f * level + baseWidth);
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Path outline;
    juce::PathStrokeType (outlineWidth, envelopeJoint, envelopeCap)
        .createStrokedPath (outline, envelope, juce::AffineTransform::translation (0.0f, -0.1f), scale);

    // The renderer's scratch memory for a filled path grows with the rows it covers. Filled in
    // bands of 256 pixel rows, it stays small enough for the allocator to reuse from frame to
    // frame rather than map afresh, which cost about a third of a large frame. Bands must meet
    // on whole pixel rows, so a fractional display scale draws in one band.
    const auto area = outline.getBounds().getUnion (shape.glow[2].getBounds()).getSmallestIntegerContainer().expanded (0, 1);
    const bool wholeScale = scale == std::floor (scale);
    const int bandHeight = wholeScale ? std::max (32, 256 / (int) scale) : area.getHeight();

    for (int y = area.getY(); y < area.getBottom(); y += bandHeight)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getX(), y, area.getWidth(), bandHeight);
        float glowOffset = 0.0f;

        for (size_t k = 0; k < std::size (glowStrokes); ++k)
        {
            const float alpha = glowStrokes[k].first * glow;

            if (alpha <= 0.001f)
                continue;

            g.setColour (colour.withAlpha (alpha));
            g.fillPath (shape.glow[k], juce::AffineTransform::translation (0.0f, glowOffset));
            glowOffset += glowStrokeStep;
        }

        g.setColour (colour.withAlpha (0.16f + 0.12f * fresh));
        g.fillPath (envelope);
        g.setColour (colour.withAlpha (1.0f - 0.2f * look.staleness));
        g.fillPath (outline);
    }
}

} // namespace quillomat
