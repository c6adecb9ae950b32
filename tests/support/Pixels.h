// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Looking at pictures: counting and measuring pixels, and painting a component as the screen
// would show it.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/WaveformView.h"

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

// How many pixels of two pictures of the same size differ in any channel by more than tolerance.
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    return countPixels (a, [&, x = 0, y = 0] (juce::Colour) mutable
    {
        const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

        if (++x == a.getWidth())
            x = 0, ++y;

        return std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
            || std::abs (p.getBlue() - q.getBlue()) > tolerance;
    });
}

// The logo's cyan letters.
inline bool isLogoCyan (juce::Colour c) { return c.getGreen() > 140 && c.getBlue() > 140 && c.getRed() < 110; }

// A component at its own size, children included. A waveform inside may take a few paints to
// draw every column; it is painted until it has.
inline juce::Image paintComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    auto* view = dynamic_cast<WaveformView*> (component.getComponentID() == "waveform" ? &component
                                                                                        : component.findChildWithID ("waveform"));

    for (int paints = 0; paints < 1000; ++paints)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);

        if (view == nullptr || view->isPictureComplete())
            break;
    }

    return image;
}

} // namespace quillomat::support
