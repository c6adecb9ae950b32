// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopePicture.h"
#include "WaveformEnvelope.h"

namespace quillomat
{

// How the waveform looks, and what animates it: the channel mode, the amplitude scale, the grid
// and the colour the user chose; the flash of a freeze, the glow that is fresh while the
// recording grows and settles after, the input level, and the pulse of the mid and side bands.
// It paints what lies over the envelope and belongs to the look: the channel mode's band, the
// grid, the flash, and the screens and notices that stand in for the envelope. The waveform view
// owns one and asks it how to draw.
class ViewLook
{
public:
    ChannelMode channelMode = ChannelMode::stereo;
    float ampScale = 1.0f;
    bool showGrid = false;
    juce::Colour colour;

    // A view held from live flashes for a few ticks.
    void flashFreeze() noexcept;
    int getFreezeFlashTicks() const noexcept { return freezeFlashTicks; }

    // Whether the plot animates at this tick (the flash, or the band's pulse), before advance().
    bool animatesPlot() const noexcept;

    // A timer tick: the animations move on; the glow is fresh again when the recording grew.
    void advance (float inputLevel, bool recordingGrew) noexcept;

    // The envelope's look at this moment, for a window of visibleSamples.
    EnvelopePicture::Look lookFor (int visibleSamples) const noexcept;

    // What makes every column look different: the colour, the amplitude scale and the glow as it
    // settles (in four steps, the last once it has settled); the input level shows only in the
    // columns drawn while it lasts.
    struct Key
    {
        juce::uint32 colour = 0;
        float ampScale = 0.0f;
        int settling = -1;
        bool operator== (const Key&) const = default;
    };

    static Key keyOf (const EnvelopePicture::Look&) noexcept;

    // Over the envelope in the plot.
    void paintChannelModeBand (juce::Graphics&, juce::Rectangle<int> plot) const;
    void paintGrid (juce::Graphics&, juce::Rectangle<int> plot) const;
    void paintFreezeFlash (juce::Graphics&, juce::Rectangle<int> plot) const;

    // In place of the envelope, or over it: before any audio, and what the window cannot show.
    static void paintWaitingScreen (juce::Graphics&, juce::Rectangle<int> plot);
    static void paintNotice (juce::Graphics&, juce::Rectangle<int> plot, const juce::String&, bool aloneInThePlot);

private:
    int freezeFlashTicks = 0;
    float smoothedLevel = 0.0f;
    float pulsePhase = 0.0f;
    float staleness = 1.0f;
};

} // namespace quillomat
