// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the stress tests share: how long they run, and the blocks their audio thread plays.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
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

// How long a stress test goes on: its seconds, and after them until every thread has done its
// least share of the work, which a busy machine may have held back; minutes more at most.
class StressTime
{
public:
    bool goesOn (bool enoughDone) const
    {
        const auto now = std::chrono::steady_clock::now();
        return now < giveUp && (now < end || ! enoughDone);
    }

private:
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now()
                                              + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (stressSeconds()));
    std::chrono::steady_clock::time_point giveUp = end + std::chrono::minutes (3);
};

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
