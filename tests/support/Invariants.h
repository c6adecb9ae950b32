// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What must hold whatever the plug-in is handed: every setting inside the range of its
// control, and the audio passed through bit for bit.

#pragma once

#include "engine/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace quillomat::support
{

// The settings among the seven that lie outside the ranges their controls show, by name; empty
// when every one is inside.
inline std::string settingsOutOfRange (const Settings::Values& v)
{
    std::string names;
    auto check = [&names] (bool inside, const char* name)
    {
        if (! inside)
            names += std::string (names.empty() ? "" : ", ") + name;
    };

    auto within = [] (double value, double lowest, double highest) { return std::isfinite (value) && value >= lowest && value <= highest; };

    check (within (v.editorWidth, Settings::minEditorWidth, Settings::maxEditorWidth), "editorWidth");
    check (within (v.editorHeight, Settings::minEditorHeight, Settings::maxEditorHeight), "editorHeight");
    check (within (v.zoomFactor, Settings::minZoom, Settings::maxZoom), "zoomFactor");
    check (within (v.ampScale, Settings::minAmpScale, Settings::maxAmpScale), "ampScale");
    check (within (v.hueOffset, Settings::minHue, Settings::maxHue), "hueOffset");
    check (v.bufferSeconds == 120.0 || v.bufferSeconds == 300.0 || v.bufferSeconds == 600.0, "bufferSeconds");
    return names;
}

// The settings a saved state holds, read from the plug-in's own state block wherever it lies
// in the bytes (a VST3 host's state wraps it); nothing when there is none.
inline std::optional<Settings::Values> settingsInState (const juce::MemoryBlock& state)
{
    const char magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto* end = bytes + state.getSize();
    const auto* found = std::search (bytes, end, std::begin (magic), std::end (magic));

    if (found == end)
        return std::nullopt;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (found, (int) (end - found));

    if (xml == nullptr || ! xml->hasTagName ("QuillomatState"))
        return std::nullopt;

    auto whole = [&xml] (const char* name) { return (int) std::clamp (xml->getDoubleAttribute (name, -1.0), (double) INT_MIN, (double) INT_MAX); };
    Settings::Values v;
    v.editorWidth = whole ("editorWidth");
    v.editorHeight = whole ("editorHeight");
    v.zoomFactor = (float) xml->getDoubleAttribute ("zoomFactor", -1.0);
    v.ampScale = (float) xml->getDoubleAttribute ("ampScale", -1.0);
    v.hueOffset = (float) xml->getDoubleAttribute ("hueOffset", -9.0);
    v.showGrid = xml->getBoolAttribute ("showGrid");
    v.bufferSeconds = xml->getDoubleAttribute ("bufferSeconds", -1.0);
    return v;
}

// Whether two blocks hold the same bits (NaNs included).
inline bool isBitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

} // namespace quillomat::support
