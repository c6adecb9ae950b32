// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Fonts.h"

#include <cmath>

namespace quillomat
{

// The look the window's passing notes share: white text on a dark, rounded card over the
// waveform, all faded by alpha.
inline void paintToastCard (juce::Graphics& g, juce::Rectangle<float> area, float alpha, const juce::String& text,
                            int maximumLines)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f * alpha));
    g.drawRoundedRectangle (area, 12.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.92f * alpha));
    g.setFont (plainFont (14.0f));
    g.drawFittedText (text, area.toNearestInt().reduced (18, 12), juce::Justification::centred, maximumLines);
}

// The look the window's panels share: the window dimmed, and a dark rounded box over it.
inline void paintPanelBox (juce::Graphics& g, juce::Rectangle<float> box)
{
    constexpr float cornerSize = 12.0f, dimAlpha = 0.5f, fillAlpha = 0.95f;
    const auto fillColour = juce::Colour::fromRGB (20, 20, 20);

    // The middle of the box, clear of its corners and edges, gets the dim and the fill as one
    // blend: the fill's colour at the two blends' alpha together, which premultiplies to the same
    // colour and lets through as little of the window as both (within a level). The box covers
    // much of the window, and each blend goes over every pixel of it. Only where points are whole
    // pixels: elsewhere the middle's edges would fall inside pixels and get both.
    const float density = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool wholePixels = density == std::round (density);
    const auto whole = box.toNearestInt();
    const auto across = wholePixels ? whole.reduced ((int) cornerSize, 2) : juce::Rectangle<int>();
    const auto down = wholePixels ? whole.reduced (2, (int) cornerSize) : juce::Rectangle<int>();

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (across);
        g.excludeClipRegion (down);
        g.fillAll (juce::Colours::black.withAlpha (dimAlpha));
        g.setColour (fillColour.withAlpha (fillAlpha));
        g.fillRoundedRectangle (box, cornerSize);
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        juce::RectangleList<int> middle (across);
        middle.add (down);

        if (! middle.isEmpty() && g.reduceClipRegion (middle))
            g.fillAll (fillColour.withAlpha (1.0f - (1.0f - dimAlpha) * (1.0f - fillAlpha)));
    }

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box, cornerSize, 1.5f);
}

} // namespace quillomat
