// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ViewLook.h"
#include "Fonts.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace quillomat
{
namespace
{
// The flash lasts this many calls to advance(), counting down one per call.
constexpr int freezeFlashLength = 12; // ticks
constexpr float twoPi = 6.2831855f;

const juce::Colour midBandColour { 0xffb388ff };
const juce::Colour sideBandColour { 0xff40e0d0 };
const juce::Colour noticeColour { 0xffffb347 };
} // namespace

// A second freeze during a flash starts the countdown again from the full length, not from where
// it was.
void ViewLook::flashFreeze() noexcept
{
    freezeFlashTicks = freezeFlashLength;
}

// In stereo with no flash running, nothing in the plot moves, so the plot can stay still between
// ticks.
bool ViewLook::animatesPlot() const noexcept
{
    return freezeFlashTicks > 0 || channelMode == ChannelMode::mid || channelMode == ChannelMode::side;
}

// The flash counts down first, so a flash set to 12 is painted at full strength only before the
// first tick.
void ViewLook::advance (float inputLevel, bool recordingGrew) noexcept
{
    if (freezeFlashTicks > 0)
        --freezeFlashTicks;

    // The glow is fresh while the recording grows, and settles about 50 ticks after.
    if (recordingGrew)
        staleness = 0.0f;

    // At 0.08 radians per tick the pulse repeats about every 79 ticks; subtracting 2π keeps the
    // phase small.
    pulsePhase += 0.08f;

    if (pulsePhase > twoPi)
        pulsePhase -= twoPi;

    // This runs after the reset above, so on a tick when the recording grew the staleness ends at
    // 0.02, not 0.
    staleness = std::min (staleness + 0.02f, 1.0f);
    // One-pole smoothing of the level, gained by 6 and clamped to 1: a steady input of 0.1 targets
    // 0.6, and the first tick from 0 gives 0.09.
    smoothedLevel = 0.85f * smoothedLevel + 0.15f * juce::jlimit (0.0f, 1.0f, 6.0f * inputLevel);
}

EnvelopePicture::Look ViewLook::lookFor (int visibleSamples) const noexcept
{
    EnvelopePicture::Look look;
    look.colour = colour;
    look.ampScale = ampScale;
    look.staleness = staleness;
    look.level = smoothedLevel;
    look.pulsePhase = pulsePhase;
    look.visibleSamples = visibleSamples;
    return look;
}

// Level and pulse phase are left out so they never change the key; the staleness is cut into
// steps, so 0.3 gives 1, and only a fully settled 1.0 gives 4.
ViewLook::Key ViewLook::keyOf (const EnvelopePicture::Look& look) noexcept
{
    return { look.colour.getARGB(), look.ampScale, (int) std::floor (4.0f * look.staleness) };
}

//==============================================================================
void ViewLook::paintChannelModeBand (juce::Graphics& g, juce::Rectangle<int> plot) const
{
    if (channelMode != ChannelMode::mid && channelMode != ChannelMode::side)
        return;

    const auto area = plot.toFloat();
    // The band's alpha swings between 0.08 and 0.20 with the pulse.
    const float pulse = 0.14f + 0.06f * std::sin (pulsePhase);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (channelMode == ChannelMode::mid)
    {
        // Mid glows along the centre line.
        const float bandHeight = 0.42f * h;
        // For h = 100 the band spans from y + 29 to y + 71, centred on the middle line.
        const float bandTop = y + 0.5f * h - 0.5f * bandHeight;
        // The gradient is clear at both band edges and peaks at its middle stop.
        juce::ColourGradient band (midBandColour.withAlpha (0.0f), x, bandTop, midBandColour.withAlpha (0.0f), x, bandTop + bandHeight, false);
        band.addColour (0.5, midBandColour.withAlpha (pulse));
        g.setGradientFill (band);
        g.fillRect (juce::Rectangle<float> (x, bandTop, w, bandHeight));
        return;
    }

    // Side glows at the top and bottom edges.
    const float bandHeight = 0.22f * h;
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y, sideBandColour.withAlpha (0.0f), x, y + bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, bandHeight));
    // The bottom gradient runs upward from the bottom edge, so both side bands are strongest at
    // the plot's edges and fade inward.
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y + h, sideBandColour.withAlpha (0.0f), x, y + h - bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y + h - bandHeight, w, bandHeight));
}

void ViewLook::paintGrid (juce::Graphics& g, juce::Rectangle<int> plot) const
{
    if (! showGrid)
        return;

    const auto panel = geometry::backdrop (plot);

    // The saved state restores the clip when the method returns, so later painting is not cut to
    // the grid area.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (geometry::gridClip (panel));

    for (int k = 0; k < geometry::gridDivisions; ++k)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.3f));
        // The lines stop 2 pixels short of the panel's top and bottom.
        g.drawVerticalLine (geometry::gridLineX (k, plot.getX(), plot.getWidth()), panel.getY() + 2.0f, panel.getBottom() - 2.0f);
    }
}

void ViewLook::paintFreezeFlash (juce::Graphics& g, juce::Rectangle<int> plot) const
{
    if (freezeFlashTicks <= 0)
        return;

    // The alpha falls with the square of the remaining ticks: with 6 of 12 left, t is 0.5 and the
    // alpha is 0.025.
    const float t = (float) freezeFlashTicks / (float) freezeFlashLength;
    g.setColour (juce::Colours::yellow.withAlpha (0.1f * std::min (1.0f, t * t)));
    g.fillRect (plot);
}

void ViewLook::paintWaitingScreen (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const auto area = plot.reduced (20);

    g.setColour (juce::Colours::white.withAlpha (0.75f));
    // This first line uses whatever font the Graphics already holds; only the hint below sets its
    // own.
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")), area, juce::Justification::centred, 1);

    g.setFont (plainFont (13.5f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawFittedText ("Start playback or select an audio device in your DAW.", area.translated (0, 26), juce::Justification::centred, 1);
}

// An empty notice draws nothing. A notice alone gets two centred lines at 16; a notice over other
// content gets one line at 14 in the top-left corner.
void ViewLook::paintNotice (juce::Graphics& g, juce::Rectangle<int> plot, const juce::String& notice, bool aloneInThePlot)
{
    if (notice.isEmpty())
        return;

    g.setColour (noticeColour.withAlpha (0.9f));

    // With nothing else in the plot, the notice is all there is to read: in its middle.
    if (aloneInThePlot)
    {
        g.setFont (plainFont (16.0f));
        g.drawFittedText (notice, plot.reduced (20), juce::Justification::centred, 2);
        return;
    }

    g.setFont (plainFont (14.0f));
    g.drawFittedText (notice, plot.reduced (14, 10), juce::Justification::topLeft, 1);
}

} // namespace quillomat
