// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillomat
{

// The window's background: its colour, and the rounded panel behind the waveform with its
// border and sheen. Across the panel's middle it changes only from row to row.
void paintBackground (juce::Graphics&, juce::Rectangle<int> window);

// The background drawn into an image of the window at scale pixels to a point, as
// paintBackground draws it. Only the areas near the panel's sides and one column of its middle
// are drawn; that column's pixels are copied along the rows between.
void drawBackgroundImage (juce::Image&, juce::Rectangle<int> window, float scale);

// Fills an area of image, each row with the pixel that row has in column x of source (an image of
// the same pixel format; rows source lacks are left as they are): what a fill with that column as
// a tile makes, at a fraction of its cost.
void fillRowsFromColumn (const juce::Image& source, int x, juce::Image& image, juce::Rectangle<int> area);

} // namespace quillomat
