// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/PlayHead.h"

#include <memory>

namespace quillomat::host
{

constexpr double hostSampleRate = 48000.0;
constexpr int hostMaxBlock = 8192;

// A plug-in instance loaded from a bundle through JUCE's VST3 hosting, prepared for stereo at
// the host's rate, with a transport of the host's own.
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessor::BusesLayout ownLayout; // the buses the instance declared before the host chose any
    support::TransportPlayHead playHead;
};

// What the bundle's factory says of its plug-in; an empty description when it has none.
juce::PluginDescription findDescription (const juce::String& bundlePath);

// Nothing (and a reason in error) when the bundle cannot be loaded.
std::unique_ptr<LoadedPlugin> loadPlugin (const juce::String& bundlePath, juce::String& error);

} // namespace quillomat::host
