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

} // namespace quillomat
