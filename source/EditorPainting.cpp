// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window's picture: background, backdrop, the envelope with its glow, the channel-mode
// band, the grid, the overlays, the waiting screen, the preferences panel and the tip.

#include "PluginEditor.h"

#include "Fonts.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace geometry = quillomat::geometry;

namespace
{
const juce::Colour backgroundColour { 0xff0d141c };
const juce::Colour midBandColour { 0xffb388ff };
const juce::Colour sideBandColour { 0xff40e0d0 };
} // namespace

// Paints in a fixed order, with the cached background first so every branch has a backdrop. It
// then takes one of three paths: only the preferences when nothing is visible, the waiting screen
// while the copy holds no data, or the full picture. The preferences come last on every path so
// their dimming covers everything else.
void QuillomatAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);

    // With no visible samples there is no view to draw, so only the preferences panel goes over
    // the background.
    if (visibleSamples <= 0)
    {
        paintPreferencesPanel (g);
        return;
    }

    // The copy has no channels, length or valid samples yet, so the envelope would have nothing to
    // read.
    if (mirrorNumChannels <= 0 || mirrorTotalSamples <= 0 || mirrorValidSamples <= 0)
    {
        paintWaitingScreen (g);
        paintPreferencesPanel (g);
        return;
    }

    // rebuildWaveformCacheIfNeeded stands first in the condition, so it runs on every frame. The
    // stroked shape is rebuilt when the cache changed, the amplitude scale moved, or the plot area
    // has a new size or position.
    if (rebuildWaveformCacheIfNeeded() || envelopeShape.builtAmpScale != ampScale
        || envelopeShape.builtPlot != geometry::plotArea (getWidth(), getHeight()))
        buildEnvelopeShape();

    // Layering from the bottom: the envelope, then the mid/side band, the grid, the selection and
    // preview overlays, and the logo on top.
    paintEnvelope (g);
    paintChannelModeBand (g);
    paintGrid (g);
    paintOverlays (g);
    paintLogo (g);

    // Yellow wash over the plot that fades quadratically as the ticks run down. With
    // freezeFlashTicks at half of freezeFlashLength, t is 0.5 and the alpha is 0.1 × 0.25 = 0.025.
    if (freezeFlashTicks > 0)
    {
        const float t = (float) freezeFlashTicks / (float) freezeFlashLength;
        g.setColour (juce::Colours::yellow.withAlpha (0.1f * std::min (1.0f, t * t)));
        g.fillRect (geometry::plotArea (getWidth(), getHeight()));
    }

    paintPreferencesPanel (g);
}

// The background and the backdrop change only with the size, and filling them costs more
// than copying them: they are drawn once into an image at the screen's pixel density.
void QuillomatAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    // The scale is never below 1. A 900×420 window at scale 2 gives an 1800×840 image, so the
    // backdrop stays sharp on dense screens.
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = juce::roundToInt ((float) getWidth() * scale);
    const int height = juce::roundToInt ((float) getHeight() * scale);

    // A zero-sized window has nothing to cache or draw.
    if (width <= 0 || height <= 0)
        return;

    // The image is refilled only when its pixel size changes, whether from a resize or a move to a
    // screen of another density.
    if (backgroundImage.getWidth() != width || backgroundImage.getHeight() != height)
    {
        // The image has no alpha channel and is not cleared on creation, because fillAll covers
        // every pixel straight afterwards.
        backgroundImage = juce::Image (juce::Image::RGB, width, height, false);
        juce::Graphics imageGraphics (backgroundImage);
        // Drawing through this scale lets paintBackdrop work in component coordinates while
        // filling the larger image.
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        imageGraphics.fillAll (backgroundColour);
        paintBackdrop (imageGraphics);
    }

    // Scaling down by 1/scale maps one image pixel to one physical pixel.
    g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / scale));
}

void QuillomatAudioProcessorEditor::paintBackdrop (juce::Graphics& g) const
{
    // The panel is derived from the plot area, so it moves and resizes with it.
    const auto panel = geometry::backdrop (geometry::plotArea (getWidth(), getHeight()));

    // Vertical gradient from the panel's top to its bottom, with a lighter stop at the middle.
    juce::ColourGradient fill (juce::Colour::fromRGBA (20, 24, 28, 235), panel.getX(), panel.getY(),
                               juce::Colour::fromRGBA (10, 12, 16, 230), panel.getX(), panel.getBottom(), false);
    fill.addColour (0.5, juce::Colour::fromRGBA (26, 30, 36, 240));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The half-pixel inset centres the 1-pixel border on whole pixels inside the panel.
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    // A faint white sheen over the top 18% of the panel. The max keeps the height from going
    // negative.
    const float sheenHeight = std::max (0.0f, 0.18f * panel.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), panel.getX(), panel.getY(),
                                             juce::Colours::white.withAlpha (0.0f), panel.getX(), panel.getY() + sheenHeight, false));
    g.fillRoundedRectangle (panel.withHeight (sheenHeight), 6.0f);
}

// Returns true only when it rebuilt the cache; paint uses that result to rebuild the stroked
// shape.
bool QuillomatAudioProcessorEditor::rebuildWaveformCacheIfNeeded()
{
    // One column per horizontal pixel of the plot area.
    const int columns = geometry::plotArea (getWidth(), getHeight()).getWidth();
    auto& cache = cachedWaveform;

    // The cache is keyed on zoom, copy length, visible length and column count. The view start,
    // channel mode and valid length are not part of the key.
    if (cache.valid && cache.builtZoom == zoomFactor && cache.builtTotalSamples == mirrorTotalSamples
        && cache.builtVisibleSamples == visibleSamples && (int) cache.topEdge.size() == columns)
        return false;

    cache.builtZoom = zoomFactor;
    cache.builtTotalSamples = mirrorTotalSamples;
    cache.builtVisibleSamples = visibleSamples;

    // The edges are reallocated only when the width changes. New columns hold 0.5 until data
    // overwrites them.
    if ((int) cache.topEdge.size() != columns)
    {
        cache.topEdge.assign ((size_t) columns, 0.5f);
        cache.bottomEdge.assign ((size_t) columns, 0.5f);
    }

    // When the copy's length disagrees with mirrorTotalSamples, the edges keep their previous
    // values, yet the cache is still marked valid.
    if (mirrorBuffer.getNumChannels() > 0 && mirrorBuffer.getNumSamples() == mirrorTotalSamples && visibleSamples > 0 && columns > 0)
    {
        quillomat::EnvelopeSource source;
        source.channels = mirrorChannels();
        source.totalSamples = mirrorTotalSamples;
        source.validSamples = mirrorValidSamples;
        source.visibleSamples = visibleSamples;
        source.viewStart = viewStartIndex;
        source.channelMode = channelMode;
        source.summary = &mirrorSummary;

        // Fills columnTop and columnBottom with one top and one bottom fraction per column, from
        // the visible window of the copy.
        quillomat::buildEnvelopeColumns (source, columns, columnTop, columnBottom);

        // Smoothing runs only with more than two columns. Swapping with the scratch vectors avoids
        // a copy, and both pairs stay allocated for the next rebuild.
        if (columns > 2)
        {
            quillomat::smoothColumns (columnTop, scratchTop);
            quillomat::smoothColumns (columnBottom, scratchBottom);
            columnTop.swap (scratchTop);
            columnBottom.swap (scratchBottom);
        }

        std::copy (columnTop.begin(), columnTop.end(), cache.topEdge.begin());
        std::copy (columnBottom.begin(), columnBottom.end(), cache.bottomEdge.begin());
    }

    cache.valid = true;
    return true;
}

// Builds the envelope's outline from the cached edges in plot coordinates. It returns an empty
// path when there are no columns.
juce::Path QuillomatAudioProcessorEditor::makeEnvelopePath() const
{
    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const auto& top = cachedWaveform.topEdge;
    const auto& bottom = cachedWaveform.bottomEdge;
    const int n = (int) top.size();

    juce::Path path;

    if (n == 0)
        return path;

    path.preallocateSpace (4 * n);

    const auto x0 = (float) plot.getX();
    // Maps a cached fraction to a y coordinate through envelopeY, which takes ampScale and the
    // plot's top and height.
    auto yOf = [&] (float fraction)
    { return geometry::envelopeY (fraction, ampScale, (float) plot.getY(), (float) plot.getHeight()); };

    // One closed outline: the lower edge left to right, then the upper edge back.
    path.startNewSubPath (x0, yOf (bottom[0]));

    // Each column sits one pixel right of the previous one. With n = 3, the path runs along the
    // bottom at x0, x0+1 and x0+2, then along the top from x0+2 back to x0, and closes.
    for (int j = 1; j < n; ++j)
        path.lineTo (x0 + (float) j, yOf (bottom[(size_t) j]));

    for (int j = n - 1; j >= 0; --j)
        path.lineTo (x0 + (float) j, yOf (top[(size_t) j]));

    path.closeSubPath();
    return path;
}

namespace
{
// The glow strokes and the outline share this joint and cap, so their corners and ends match.
const juce::PathStrokeType::JointStyle envelopeJoint = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle envelopeCap = juce::PathStrokeType::rounded;

// The glow's three strokes, from the thinnest: alpha (times the glow) and width.
constexpr std::pair<float, float> glowStrokes[] = { { 0.22f, 2.0f }, { 0.14f, 3.4f }, { 0.08f, 5.0f } };
// The offsets accumulate as 0, 0.08 and 0.16 pixels down, counting only the strokes actually
// drawn.
constexpr float glowStrokeStep = 0.08f; // each stroke lies this much below the one before
} // namespace

// The envelope and the outlines of its glow change only with the cache, the amplitude scale
// or the size, while their colours and alphas change every frame; stroking them is the
// costly part of a frame, so it is done here and not in every paint.
void QuillomatAudioProcessorEditor::buildEnvelopeShape()
{
    // The key is stored first, so paint's next comparison sees what this build used.
    auto& shape = envelopeShape;
    shape.builtAmpScale = ampScale;
    shape.builtPlot = geometry::plotArea (getWidth(), getHeight());
    shape.envelope = makeEnvelopePath();

    auto glowPath = shape.envelope;
    // The translation comes before the scale, so y' = (y − 0.15) × 1.01. For example, y = 200
    // becomes about 201.85.
    glowPath.applyTransform (juce::AffineTransform::translation (0.0f, -0.15f).scaled (1.0f, 1.01f));

    // Each glow outline is cleared and stroked afresh at its width from glowStrokes.
    for (size_t k = 0; k < std::size (glowStrokes); ++k)
    {
        shape.glow[k].clear();
        juce::PathStrokeType (glowStrokes[k].second, envelopeJoint, envelopeCap).createStrokedPath (shape.glow[k], glowPath);
    }
}

void QuillomatAudioProcessorEditor::paintEnvelope (juce::Graphics& g) const
{
    const auto& envelope = envelopeShape.envelope;

    if (envelope.isEmpty())
        return;

    // fresh runs from 1 for current data to 0 for fully stale data.
    const float fresh = 1.0f - staleness;
    const float level = smoothedLevel;
    const auto colour = waveformColour;

    // Glow strength, clamped to 0..1. With level 0, staleness 0 and sin 0, it is 1 × (1 + 0.4 ×
    // 0.2) = 1.08, clamped to 1. With staleness 1 and level 0.5, it is 0.3.
    const float glow = juce::jlimit (0.0f, 1.0f, 0.6f * level + fresh * (1.0f + 0.4f * (0.2f + 0.1f * std::sin (0.8f * pulsePhase))));

    // Thinner outlines for long windows, thicker with a loud input.
    const float baseWidth = juce::jlimit (1.2f, 1.9f, 1.9f - 0.7f * (float) (visibleSamples - 2000) / 198000.0f);
    // The base width falls linearly from 1.9 at 2000 visible samples to 1.2 at 200000; 101000
    // samples gives 1.55. Level adds up to 1.2 on top, and the total is capped at 3.
    const float outlineWidth = juce::jlimit (1.2f, 3.0f, 1.2f * level + baseWidth);
    // Passed to createStrokedPath as its extra accuracy factor, so the outline is stroked for the
    // screen's density.
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Path outline;
    juce::PathStrokeType (outlineWidth, envelopeJoint, envelopeCap)
        .createStrokedPath (outline, envelope, juce::AffineTransform::translation (0.0f, -0.1f), scale);

    // The renderer's scratch memory for a filled path grows with the rows it covers. Filled in
    // bands of 256 pixel rows, it stays small enough for the allocator to reuse from frame to
    // frame rather than map afresh, which cost about a third of a large frame. Bands must meet
    // on whole pixel rows, so a fractional display scale draws in one band.
    const auto area = outline.getBounds().getUnion (envelopeShape.glow[2].getBounds()).getSmallestIntegerContainer().expanded (0, 1);
    // Band edges fall on whole physical rows only when the scale is an integer.
    const bool wholeScale = scale == std::floor (scale);
    // Scale 1 gives 256-row bands and scale 2 gives 128 logical rows, which is 256 physical rows.
    // The max keeps bands at 32 rows or more from scale 8 up.
    const int bandHeight = wholeScale ? std::max (32, 256 / (int) scale) : area.getHeight();

    for (int y = area.getY(); y < area.getBottom(); y += bandHeight)
    {
        // The saved state restores the clip after each band, so the clips do not pile up.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getX(), y, area.getWidth(), bandHeight);
        float glowOffset = 0.0f;

        for (size_t k = 0; k < std::size (glowStrokes); ++k)
        {
            const float alpha = glowStrokes[k].first * glow;

            // A skipped stroke also skips its offset step, so the strokes after it sit higher.
            if (alpha <= 0.001f)
                continue;

            g.setColour (colour.withAlpha (alpha));
            g.fillPath (envelopeShape.glow[k], juce::AffineTransform::translation (0.0f, glowOffset));
            glowOffset += glowStrokeStep;
        }

        // The translucent fill comes first, with alpha from 0.16 to 0.28. The outline goes on top,
        // with alpha from 0.8 to 1.
        g.setColour (colour.withAlpha (0.16f + 0.12f * fresh));
        g.fillPath (envelope);
        g.setColour (colour.withAlpha (1.0f - 0.2f * staleness));
        g.fillPath (outline);
    }
}

// Draws only in mid or side mode; every other mode leaves the plot untouched.
void QuillomatAudioProcessorEditor::paintChannelModeBand (juce::Graphics& g) const
{
    if (channelMode != quillomat::channelModeMid && channelMode != quillomat::channelModeSide)
        return;

    const auto plot = geometry::plotArea (getWidth(), getHeight()).toFloat();
    // The peak alpha pulses between 0.08 and 0.20.
    const float pulse = 0.14f + 0.06f * std::sin (pulsePhase);
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();

    if (channelMode == quillomat::channelModeMid)
    {
        // Mid glows along the centre line.
        const float bandHeight = 0.42f * h;
        // The band is centred and 0.42 of the height, spanning from 0.29h to 0.71h of the plot.
        const float bandTop = y + 0.5f * h - 0.5f * bandHeight;
        // Transparent at both edges, peaking at the band's middle.
        juce::ColourGradient band (midBandColour.withAlpha (0.0f), x, bandTop, midBandColour.withAlpha (0.0f), x, bandTop + bandHeight, false);
        band.addColour (0.5, midBandColour.withAlpha (pulse));
        g.setGradientFill (band);
        g.fillRect (juce::Rectangle<float> (x, bandTop, w, bandHeight));
        return;
    }

    // Side glows at the top and bottom edges.
    const float bandHeight = 0.22f * h;
    // The top band fades downward and the bottom band fades upward, each over 22% of the height.
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y, sideBandColour.withAlpha (0.0f), x, y + bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, bandHeight));
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y + h, sideBandColour.withAlpha (0.0f), x, y + h - bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y + h - bandHeight, w, bandHeight));
}

void QuillomatAudioProcessorEditor::paintGrid (juce::Graphics& g) const
{
    // Nothing is drawn when the grid is switched off or no samples are visible.
    if (! showGrid || visibleSamples <= 0)
        return;

    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const auto panel = geometry::backdrop (plot);

    juce::Graphics::ScopedSaveState state (g);
    // The clip keeps the lines within the backdrop's grid area.
    g.reduceClipRegion (geometry::gridClip (panel));

    for (int k = 0; k < geometry::gridDivisions; ++k)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.3f));
        // Each line spans the panel's height less 2 pixels at each end, at the x that gridLineX
        // gives for division k.
        g.drawVerticalLine (geometry::gridLineX (k, plot.getX(), plot.getWidth()), panel.getY() + 2.0f, panel.getBottom() - 2.0f);
    }
}

void QuillomatAudioProcessorEditor::paintOverlays (juce::Graphics& g) const
{
    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const int cx = plot.getX(), cy = plot.getY(), ch = plot.getHeight();
    const auto top = (float) cy, bottom = (float) (cy + ch);

    // The preview's x is relative to the plot's left edge. A zero width draws nothing.
    if (previewVisible && previewPixelWidth > 0)
    {
        const juce::Rectangle<int> preview (cx + previewPixelX, cy, previewPixelWidth, ch);
        g.setColour (juce::Colours::yellow.withAlpha (0.2f));
        g.fillRect (preview);
        g.setColour (juce::Colours::yellow.withAlpha (0.7f));
        g.drawRect (preview.toFloat(), 1.0f);
        g.setColour (juce::Colours::yellow.withAlpha (0.25f));
        g.drawVerticalLine (preview.getX(), top, bottom);
        g.drawVerticalLine (preview.getRight(), top, bottom);
    }

    // While a resize settles the selection's rectangles belong to the old size.
    if (! resizePending && hasSelection && selectionPixelWidth > 0)
    {
        // Draws one rectangle of the selection, with a faint fill and a solid white border.
        auto drawSelection = [&] (int x, int width)
        {
            const juce::Rectangle<int> area (cx + x, cy, width, ch);
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.fillRect (area);
            g.setColour (juce::Colours::white);
            g.drawRect (area.toFloat(), 1.0f);
        };

        drawSelection (selectionPixelX, selectionPixelWidth);

        // A second rectangle for the part of the selection held in selectionWrapPixelX and
        // selectionWrapPixelWidth, drawn only when that width is positive.
        if (selectionWrapPixelWidth > 0)
            drawSelection (selectionWrapPixelX, selectionWrapPixelWidth);
    }

    // The line's alpha falls linearly as edgePulseTicks counts down toward zero. A negative x
    // draws no line.
    if (edgePulseTicks > 0 && edgePulseX >= 0)
    {
        g.setColour (juce::Colours::yellow.withAlpha ((float) edgePulseTicks / (float) edgePulseLength));
        g.drawVerticalLine (cx + edgePulseX, top, bottom);
    }
}

// Draws only when a logo is loaded and its bounds are non-empty.
void QuillomatAudioProcessorEditor::paintLogo (juce::Graphics& g) const
{
    if (logo != nullptr && logoBounds.getWidth() > 0 && logoBounds.getHeight() > 0)
        logo->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void QuillomatAudioProcessorEditor::paintWaitingScreen (juce::Graphics& g) const
{
    paintLogo (g);

    const auto area = geometry::plotArea (getWidth(), getHeight()).reduced (20);

    g.setColour (juce::Colours::white.withAlpha (0.75f));
    // This line uses the context's current font, since setFont comes only afterwards.
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")), area, juce::Justification::centred, 1);

    g.setFont (quillomat::plainFont (13.5f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The hint sits 26 pixels below the first line.
    g.drawFittedText ("Start playback or select an audio device in your DAW.", area.translated (0, 26), juce::Justification::centred, 1);
}

void QuillomatAudioProcessorEditor::paintPreferencesPanel (juce::Graphics& g) const
{
    if (! preferencesVisible)
        return;

    // Dims the whole window, including the envelope beneath.
    g.fillAll (juce::Colours::black.withAlpha (0.5f));

    const auto panel = getPreferencesPanelBounds().toFloat();
    g.setColour (juce::Colour::fromRGB (20, 20, 20).withAlpha (0.95f));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (panel, 12.0f, 1.5f);

    // Text keeps a 20-pixel margin inside the panel.
    const auto inner = panel.reduced (20.0f).toNearestInt();

    g.setColour (juce::Colours::white);
    g.setFont (quillomat::boldFont (20.0f));
    g.drawFittedText ("Preferences", inner, juce::Justification::topLeft, 1);

    g.setFont (quillomat::boldFont (14.0f));
    g.setColour (juce::Colours::grey);
    // The description starts 32 pixels down, or at the bottom of inner if that is shorter, and
    // wraps to at most two lines.
    g.drawFittedText ("Adjust visual & buffer length options below. Note: longer buffers at high sample rates (88.2kHz+) use more RAM/CPU.",
                      inner.withTrimmedTop (std::min (inner.getHeight(), 32)), juce::Justification::topLeft, 2);

    // The footer starts 50 pixels above the panel's bottom, clamped into inner. A 300-pixel panel
    // has a 260-pixel inner and a trim of 250, leaving a 10-pixel footer with its text
    // bottom-aligned.
    const auto footer = inner.withTrimmedTop (juce::jlimit (0, inner.getHeight(), (int) panel.getHeight() - 50));
    g.setFont (quillomat::boldFont (12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.38f));
    g.drawFittedText ("Quillomat v" + juce::String (JucePlugin_VersionString) + " (" + juce::String (JucePlugin_VersionCode) + ")",
                      footer, juce::Justification::bottomLeft, 1);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawFittedText ("Esc to close", footer, juce::Justification::bottomRight, 1);
}

//==============================================================================
QuillomatAudioProcessorEditor::ReaperHintToast::~ReaperHintToast() = default;

void QuillomatAudioProcessorEditor::ReaperHintToast::paint (juce::Graphics& g)
{
    // Fades in over its first 20 ticks and out over its last second.
    const int t = remainingTicks;
    float fade = 1.0f;

    // The condition covers the first 20 ticks as remainingTicks counts down. Fade rises from 0 on
    // the first tick to 19/20 on the last of them.
    if (t >= reaperHintTicks - 19)
        fade = juce::jlimit (0.0f, 1.0f, (float) (reaperHintTicks - t) / 20.0f);
    else if (t <= timerHz - 1)
        fade = (float) t / (float) timerHz;

    // Squaring eases the fade, so a fade of 0.5 gives an alpha of 0.25.
    const float alpha = fade * fade;
    const auto area = getLocalBounds().toFloat().reduced (6.0f);

    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f * alpha));
    g.drawRoundedRectangle (area, 12.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.92f * alpha));
    g.setFont (quillomat::plainFont (14.0f));
    g.drawFittedText ("REAPER TIP:\nIf Quillomat is inserted on a normal track,\n"
                      "disable Anticipative FX to avoid chopped or softened transients.\n\n"
                      "Right-click track -> Track performance options -> Prevent anticipative FX.",
                      area.toNearestInt().reduced (18, 12), juce::Justification::centred, 4);
}
