// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "Report.h"

#include <cstdint>

namespace quillomat::host
{

// Hands the bundle's VST3 component hostile states through its setState (wrapped as hosts wrap
// them, and with the wrappings themselves broken), and starts new instances on hostile
// preferences files, for the given time; see support/FuzzRun.h for what must hold after each.
void runFuzz (const juce::String& bundlePath, double seconds, std::uint64_t seed, Report&);

} // namespace quillomat::host
