// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "Report.h"

namespace quillomat::host
{

// Plays the numbered signal (support/Signals.h) through `instances` instances of the bundle, at
// `speed` times real time, with the transport playing from timeline sample recordTimelineStart,
// for the given seconds; after resizeAfterSeconds (when above 0) each instance chooses five
// minutes, which starts a new recording. After every block it prints "fed N": the samples each
// instance has been given. SIGTERM ends it early, as its end would. The instances keep their
// history where the user's data folder is.
constexpr std::int64_t recordTimelineStart = 480000;
bool runRecord (const juce::String& bundlePath, double seconds, int instances, double speed, double resizeAfterSeconds, Report&);

// One line per kept history in the folder: id, state, start and end, host, track, length and rate.
bool runHistoryList (const juce::File& folder, Report&);

// Writes the whole of a kept history as a WAV in a take format (its key; the default keeps every
// sample as recorded), with its place on the timeline where it has one.
bool runHistoryExport (const juce::File& folder, const juce::String& id, const juce::File& destination,
                       const juce::String& formatKey, Report&);

} // namespace quillomat::host
