// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the stress tests share: how long they run, and the blocks their audio thread plays.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <random>

namespace quillomat::support
{

// Seconds each stress test runs: QUILLOMAT_STRESS_SECONDS, or 4.
inline double stressSeconds()
{
    const char* text = std::getenv ("QUILLOMAT_STRESS_SECONDS");
    return text != nullptr ? std::atof (text) : 4.0;
}

// Blocks of 1 to 1024 samples, two in three of them noise, the rest silence.
class StressBlocks
{
public:
    // Fills the start of block (2 channels, 1024 samples) and says how many samples it holds.
    int next (juce::AudioBuffer<float>& block)
    {
        const int size = 1 + (int) (rng() % 1024);
        const bool loud = rng() % 3 != 0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                block.setSample (c, i, loud ? noise (rng) : 0.0f);

        return size;
    }

private:
    std::mt19937 rng { 7 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

} // namespace quillomat::support
