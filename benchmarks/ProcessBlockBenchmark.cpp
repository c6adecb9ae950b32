// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The cost of processBlock per sample, beside a baseline measured in the same run: a plain
// loop that copies the block into a ring and sums its squares, the least any recorder with
// a level meter has to do. At the end the ratios to the baseline are printed, and a goal line
// for each.

#include "PluginProcessor.h"
#include "support/PlayHead.h"
#include "support/PrivateHome.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <sstream>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> noiseBlock (int size)
{
    return quillomat::support::noiseBlock (2, size, 0.5f, 5);
}

// The baseline: copy each channel into a ring of the same size as the plug-in's, split at
// the ring's end, and sum the squares.
void baselineCopyAndSum (benchmark::State& state)
{
    const int size = (int) state.range (0);
    const int ringSize = (int) (sampleRate * 120.0);
    juce::AudioBuffer<float> ring (2, ringSize);
    ring.clear();
    auto block = noiseBlock (size);
    int writePosition = 0;

    for (auto _ : state)
    {
        float sum = 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            const float* src = block.getReadPointer (c);
            float* dest = ring.getWritePointer (c);
            const int first = std::min (size, ringSize - writePosition);

            for (int i = 0; i < first; ++i)
            {
                dest[writePosition + i] = src[i];
                sum += src[i] * src[i];
            }

            for (int i = first; i < size; ++i)
            {
                dest[i - first] = src[i];
                sum += src[i] * src[i];
            }
        }

        writePosition = (writePosition + size) % ringSize;
        benchmark::DoNotOptimize (sum);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * size);
}

void processBlockWith (benchmark::State& state, bool captureOn, bool keepHistory)
{
    const int size = (int) state.range (0);
    QuillomatAudioProcessor processor;
    quillomat::support::TransportPlayHead playHead;
    playHead.playing = true;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, size);
    processor.prepareToPlay (sampleRate, size);
    processor.getEngine().getTakes().setEnabled (captureOn);
    processor.getEngine().getSettings().setKeepHistory (keepHistory);

    auto block = noiseBlock (size);
    juce::MidiBuffer midi;
    juce::int64 timeline = 0;

    for (auto _ : state)
    {
        processor.processBlock (block, midi);
        benchmark::ClobberMemory();

        // The host's timeline runs on with the audio, as it does while a host plays.
        timeline += size;
        playHead.samplePosition.store (timeline, std::memory_order_relaxed);
    }

    state.SetItemsProcessed (state.iterations() * size);
}

// With the history kept on disk (the default), and without it.
void processBlockCaptureOn (benchmark::State& state) { processBlockWith (state, true, true); }
void processBlockCaptureOff (benchmark::State& state) { processBlockWith (state, false, true); }
void processBlockHistoryOff (benchmark::State& state) { processBlockWith (state, true, false); }

BENCHMARK (baselineCopyAndSum)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK (processBlockCaptureOn)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK (processBlockCaptureOff)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK (processBlockHistoryOff)->Arg (32)->Arg (512)->Arg (4096);

// Prints the usual table, then each processBlock figure as a ratio to the baseline at the
// same block size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With repetitions the median stands for the benchmark; without, the one run.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median")
                nanosPerIteration[run.run_name.str()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::cout << "\nprocessBlock time per sample / baseline at the same block size (goal: at most 1.5)\n";

        for (const char* name : { "processBlockCaptureOn", "processBlockCaptureOff", "processBlockHistoryOff" })
            for (const char* size : { "32", "512", "4096" })
            {
                const auto base = nanosPerIteration.find (std::string ("baselineCopyAndSum/") + size);
                const auto run = nanosPerIteration.find (std::string (name) + "/" + size);

                if (base != nanosPerIteration.end() && run != nanosPerIteration.end())
                {
                    const double ratio = run->second / base->second;
                    std::cout << "  " << name << " block " << size << ": " << ratio << "\n";
                    goals << "goal " << name << " block " << size << ": " << juce::String (ratio, 2)
                          << "x the baseline (goal <= 1.5) " << (ratio <= 1.5 ? "met" : "missed") << "\n";
                }
            }
    }

    std::ostringstream goals;

private:
    std::map<std::string, double> nanosPerIteration;
};
}

int main (int argc, char** argv)
{
    // The processor opens its preferences file; keep that away from the user's own.
    quillomat::support::PrivateHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    std::cout << reporter.goals.str();
    benchmark::Shutdown();
    return 0;
}
