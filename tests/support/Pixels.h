// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Looking at pictures: counting and measuring pixels, and painting a component as the screen
// would show it.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillomat::support
{

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

inline float brightness (juce::Colour c) { return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f; }

inline float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float best = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, brightness (image.getPixelAt (x, y)));

    return best;
}

// The logo's cyan letters.
inline bool isLogoCyan (juce::Colour c) { return c.getGreen() > 140 && c.getBlue() > 140 && c.getRed() < 110; }

// A component at its own size, children included.
inline juce::Image paintComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

} // namespace quillomat::support
