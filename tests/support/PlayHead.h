// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// A host transport that a test, a tool or a benchmark drives: playing or stopped (or recording),
// with a running sample position, or taken away altogether.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quillomat::support
{

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition.load())
            return {};

        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setIsRecording (recording.load());
        info.setTimeInSamples (samplePosition.load());
        return info;
    }

    std::atomic<bool> playing { false };
    std::atomic<bool> recording { false };
    std::atomic<bool> reportsPosition { true };
    std::atomic<juce::int64> samplePosition { 0 };
};

} // namespace quillomat::support
