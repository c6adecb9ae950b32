// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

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

// Loads the window's typefaces and the outline of every printable character in each, once per
// process. The first time a process asks for a typeface, JUCE scans the system's fonts and loads
// the face, and the first time it draws a character it loads the character's outline, which it
// keeps for every size: tens of milliseconds that would otherwise land in the first paint of the
// process's first window. Message thread only, as JUCE's list of the system's fonts is.
inline void warmFonts()
{
    static bool warmed = false;

    if (std::exchange (warmed, true))
        return;

    juce::String characters;

    for (juce::juce_wchar c = 32; c < 127; ++c)
        characters << juce::String::charToString (c);

    juce::Image scratch (juce::Image::ARGB, 1200, 24, true);
    juce::Graphics g (scratch);

    // Also the font a component draws in when it sets none (JUCE's toggle buttons size it, and
    // keep its face): a face of its own in JUCE's cache, its style named apart from ours.
    for (const auto& font : { g.getCurrentFont(), plainFont (14.0f), boldFont (14.0f) })
    {
        g.setFont (font);
        g.drawSingleLineText (characters, 0, 18);
    }
}
} // namespace quillomat
