// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Fonts.h"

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
    g.fillAll (juce::Colours::black.withAlpha (0.5f));
    g.setColour (juce::Colour::fromRGB (20, 20, 20).withAlpha (0.95f));
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box, 12.0f, 1.5f);
}

} // namespace quillomat
