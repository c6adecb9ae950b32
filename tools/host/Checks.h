// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "Loading.h"
#include "Report.h"

namespace quillomat::host
{

// The name, vendor, version, category and buses the bundle declares.
bool runIdentity (LoadedPlugin&, Report&);

// Mono refused, stereo accepted; the plug-in is left in stereo.
bool runLayouts (LoadedPlugin&, Report&);

// Every kind of signal, in blocks of 1 to 8192 samples, comes back bit for bit.
bool runPassThrough (LoadedPlugin&, Report&);

// A saved state restores every setting in a fresh instance.
bool runStateRoundTrip (const juce::String& bundlePath, Report&);

// A built-in signal around a transport start and stop passes through unchanged.
bool runTransportDemo (LoadedPlugin&, Report&);

// A host's state (JUCE's VST3 hosting) handing the plug-in this state of its own.
juce::MemoryBlock hostStateFromPluginState (const juce::XmlElement& pluginState);

// Feeds one block and says whether it came back as it went in.
bool processAndCompare (LoadedPlugin&, juce::AudioBuffer<float>& block);

} // namespace quillomat::host
