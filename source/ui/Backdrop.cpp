// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Backdrop.h"
#include "WaveformGeometry.h"

namespace quillomat
{

void paintBackground (juce::Graphics& g, juce::Rectangle<int> window)
{
    g.setColour (juce::Colour (0xff0d141c));
    g.fillRect (window);

    const auto panel = geometry::backdrop (geometry::plotArea (window.getWidth(), window.getHeight()));

    juce::ColourGradient fill (juce::Colour::fromRGBA (20, 24, 28, 235), panel.getX(), panel.getY(),
                               juce::Colour::fromRGBA (10, 12, 16, 230), panel.getX(), panel.getBottom(), false);
    fill.addColour (0.5, juce::Colour::fromRGBA (26, 30, 36, 240));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    const float sheenHeight = std::max (0.0f, 0.18f * panel.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), panel.getX(), panel.getY(),
                                             juce::Colours::white.withAlpha (0.0f), panel.getX(), panel.getY() + sheenHeight, false));
    g.fillRoundedRectangle (panel.withHeight (sheenHeight), 6.0f);
}

} // namespace quillomat
