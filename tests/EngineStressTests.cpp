// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The engine alone, as the processor drives it: the audio thread records blocks of any size
// without pause while the message thread sizes and clears the ring, flips capture and the
// holds, takes the events, reads the recent takes and the timeline and copies the ring as the
// window does, and a host's own thread prepares, saves and restores. Built with ThreadSanitizer
// this shows the engine's hand-overs are race-free; in the ordinary build it shows nothing
// crashes or leaves the ring inconsistent.

#include "EngineSupport.h"
#include "support/Stress.h"

#include <chrono>
#include <random>
#include <thread>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
class EngineStress : public EngineTest
{
};

TEST_F (EngineStress, RecordingKeepsRunningWhileTheHostAndTheWindowChangeEverything)
{
    prepare (2000.0);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, hostCalls { 0 };

    std::thread audio ([&]
    {
        StressBlocks blocksToPlay;
        juce::AudioBuffer<float> block (2, 1024);

        while (running.load())
        {
            const int size = blocksToPlay.next (block);
            engine->record (block.getArrayOfReadPointers(), 2, size, &playHead, 2000.0);
            ++blocks;
        }
    });

    std::thread host ([&]
    {
        std::mt19937 rng (13);
        juce::MemoryBlock state;

        while (running.load())
        {
            switch (rng() % 3)
            {
                case 0: engine->prepare ((rng() % 2) != 0 ? 2000.0 : 1000.0); break;
                case 1: engine->getSettings().writeState (state); break;
                default:
                    if (state.getSize() > 0)
                        engine->restoreState (state.getData(), (int) state.getSize());
                    break;
            }

            ++hostCalls;
        }
    });

    std::mt19937 rng (11);
    juce::AudioBuffer<float> copy;
    const StressTime runTime;
    int operations = 0, copies = 0;

    while (runTime.goesOn (blocks.load() > 1000 && hostCalls.load() > 50 && operations > 50))
    {
        switch (rng() % 9)
        {
            case 0: engine->setBufferLengthSeconds ((rng() % 2) != 0 ? 120.0 : 300.0); break;
            case 1: engine->clear(); break;
            case 2: takes().setFrozen ((rng() % 2) != 0); break;
            case 3: takes().setEnabled ((rng() % 4) != 0); break;
            case 4: playHead.playing = ! playHead.playing.load(); break;
            case 5:
                if (const auto take = engine->consumeCompletedTake())
                    EXPECT_LT (take->start, take->end);

                takes().consumeResumeEvent();
                break;
            case 6:
                // The takes and the timeline the audio thread logs, read as the window reads them.
                for (const auto& take : takes().getRecentTakes())
                    EXPECT_LT (take.start, take.end);

                engine->getTimelinePosition (ring().getGeneration(), ring().getWrittenSamples() - 1);
                break;
            case 7:
            {
                // The newest second, copied as the window's copy takes it.
                const auto state = ring().getState();

                if (copy.getNumSamples() != state.numSamples)
                    copy.setSize (CaptureRing::numChannels, state.numSamples);

                const auto done = ring().tryCopyPositions (state.generation, state.writtenSamples - 2000, state.writtenSamples, copy);
                copies += done.result == CaptureRing::CopyResult::copied ? 1 : 0;
                break;
            }
            default: engine->getSettings().setVisualPrefs ((float) (rng() % 100) / 100.0f, (rng() % 2) != 0); break;
        }

        ++operations;
    }

    running = false;
    audio.join();
    host.join();

    EXPECT_GE (ring().getWritePosition(), 0);
    EXPECT_LT (ring().getWritePosition(), ringSize());
    EXPECT_LE (ring().getValidSamples(), ringSize());
    EXPECT_EQ (recorded().getNumSamples(), ringSize()); // nothing stays held
    EXPECT_GT (blocks.load(), 1000);
    EXPECT_GT (hostCalls.load(), 50);
    EXPECT_GT (operations, 50);
    std::cout << blocks.load() << " blocks, " << operations << " message-thread operations, " << hostCalls.load()
              << " host-thread calls, " << copies << " copies" << std::endl;
}
}
