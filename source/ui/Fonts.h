// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's fonts, built the way each JUCE generation prefers (JUCE 8 deprecates the
// height-only constructors).
namespace quillomat
{
inline juce::Font plainFont (float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
   #else
    return juce::Font (height, juce::Font::plain);
   #endif
}

inline juce::Font boldFont (float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
   #else
    return juce::Font (height, juce::Font::bold);
   #endif
}
} // namespace quillomat
