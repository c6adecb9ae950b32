// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The capture engine driven as the processor drives it, with no plug-in or window around it.

#pragma once

#include "engine/CaptureEngine.h"
#include "support/PlayHead.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillomat::test
{

using namespace quillomat::support;

// The preferences file every engine starts from; the test run's HOME is a private folder.
inline juce::File preferencesFile()
{
    return Settings::preferencesOptions().getDefaultFile();
}

// What a ring holds, in ring order: each sample of its recording at its ring index, silence
// where nothing was recorded yet. Empty without a ring, or while a sizing holds it.
inline juce::AudioBuffer<float> recordingOf (const CaptureRing& ring)
{
    const auto state = ring.getState();

    if (state.numSamples <= 0)
        return {};

    juce::AudioBuffer<float> copy (CaptureRing::numChannels, state.numSamples);
    copy.clear();
    const auto done = ring.tryCopyPositions (state.generation, state.writtenSamples - state.numSamples, state.writtenSamples, copy);
    return done.result == CaptureRing::CopyResult::copied ? copy : juce::AudioBuffer<float>();
}

// A completed take as ring indices, end exclusive.
struct TakeIndices
{
    int start = -1, end = -1;
};

// Every test starts from a user account with no preferences file.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preferencesFile().deleteFile();
        create();
    }

    void create() { engine = std::make_unique<CaptureEngine> (Settings::preferencesOptions()); }

    // Prepares as a host would; the ring is sized for this rate.
    void prepare (double rate)
    {
        sampleRate = rate;
        engine->prepare (rate);
    }

    void process (const juce::AudioBuffer<float>& block)
    {
        engine->record (block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples(), hostPlayHead, sampleRate);
    }

    // Feeds numSamples of f in blocks of blockSize, continuing the stream index.
    void feed (int numSamples, const SampleFunction& f, int blockSize = 512)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - done);
            process (makeBlock (2, n, f, streamIndex));
            streamIndex += n;
        }
    }

    const CaptureRing& ring() const { return engine->getRing(); }
    TakeDetector& takes() { return engine->getTakes(); }

    // What the ring holds, in ring order.
    juce::AudioBuffer<float> recorded() const { return recordingOf (ring()); }

    int writePosition() const { return ring().getWritePosition(); }
    int validSamples() const { return ring().getValidSamples(); }
    int ringSize() const { return ring().getNumSamples(); }
    Settings::Values settings() const { return engine->getSettings().get(); }

    // The take that completed, as ring indices.
    std::optional<TakeIndices> takeStopEvent()
    {
        const auto take = engine->consumeCompletedTake();

        if (! take.has_value())
            return std::nullopt;

        return TakeIndices { wrapIndex (take->start, ringSize()), wrapIndex (take->end, ringSize()) };
    }

    TransportPlayHead playHead;
    juce::AudioPlayHead* hostPlayHead = &playHead;
    std::unique_ptr<CaptureEngine> engine;
    double sampleRate = 0.0;
    int streamIndex = 0;
};

} // namespace quillomat::test
