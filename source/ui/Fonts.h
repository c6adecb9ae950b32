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

// Loads the window's typefaces and draws a line in each. The first time a process asks for a
// typeface, JUCE scans the system's fonts and loads the face: tens of milliseconds that would
// otherwise land in the first paint of the process's first window. Quick once they are loaded.
// Message thread only, as JUCE's list of the system's fonts is.
inline void warmFonts()
{
    juce::Image scratch (juce::Image::ARGB, 320, 24, true);
    juce::Graphics g (scratch);

    for (const auto& font : { plainFont (14.0f), boldFont (14.0f) })
    {
        g.setFont (font);
        g.drawSingleLineText ("Playback Capture 0123456789 Saved", 0, 18);
    }
}
} // namespace quillomat
