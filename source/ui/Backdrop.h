// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillomat
{

// The window's background: its colour, and the rounded panel behind the waveform with its
// border and sheen. Across the panel's middle it changes only from row to row.
void paintBackground (juce::Graphics&, juce::Rectangle<int> window);

} // namespace quillomat
