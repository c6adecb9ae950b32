// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quillomat
{

// A user folder as the XDG base directories name it: the variable's folder when it is set to an
// absolute path, else the fallback under the home folder ("XDG_CONFIG_HOME", ".config").
inline juce::File userFolder (const char* variable, const char* fallbackInHome)
{
    const char* value = std::getenv (variable);

    if (value != nullptr && juce::File::isAbsolutePath (value))
        return juce::File (value);

    return juce::File ("~").getChildFile (fallbackInHome);
}

// Makes a folder and any missing above it. Another process making the same folders at the same
// moment (two hosts starting on a fresh account) makes a step fail with "File exists": the
// folders it made count as made, and the rest is tried again.
inline juce::Result makeFolder (const juce::File& folder)
{
    auto made = folder.createDirectory();

    for (int attempt = 0; made.failed() && ! folder.isDirectory() && attempt < 8; ++attempt)
        made = folder.createDirectory();

    return folder.isDirectory() ? juce::Result::ok() : made;
}

} // namespace quillomat
