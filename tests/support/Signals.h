// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Signals to feed the plug-in: a value per channel and index within the whole stream, and
// blocks filled with them.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace quillomat::support
{

// value (channel, index within the whole stream)
using SampleFunction = std::function<float (int channel, int index)>;

inline SampleFunction constant (float value)
{
    return [value] (int, int) { return value; };
}

// Distinct, loud, non-repeating values that show where each sample landed.
inline SampleFunction ramp()
{
    return [] (int channel, int index) { return (float) (index + 1) * (channel == 0 ? 1.0f : -1.0f); };
}

inline SampleFunction sine (float amplitude, float period)
{
    return [=] (int, int i) { return amplitude * std::sin (6.2831855f * (float) i / period); };
}

// Loud only for stream indices in [from, to).
inline SampleFunction loudBetween (int from, int to, float level = 0.5f)
{
    return [=] (int, int i) { return i >= from && i < to ? level : 0.0f; };
}

// A signal known from its index alone, each sample unlike its neighbours: a hash of the index,
// a multiple of 2^-16 in [-0.5, 0.5). Scripts that check recovered audio compute the same.
inline float numberedSample (int channel, std::int64_t index)
{
    auto x = (std::uint32_t) ((std::uint64_t) index * 2654435761u) ^ ((std::uint32_t) channel * 40503u + 17u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (float) (x & 0xffffu) / 65536.0f - 0.5f;
}

inline juce::AudioBuffer<float> makeBlock (int numChannels, int numSamples, const SampleFunction& f, int firstIndex = 0)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, f (c, firstIndex + i));

    return block;
}

inline juce::AudioBuffer<float> noiseBlock (int numChannels, int numSamples, float spread, unsigned seed)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-spread, spread);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, noise (rng));

    return block;
}

} // namespace quillomat::support
