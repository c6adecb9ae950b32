// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The audio thread runs processBlock without pause while the message thread opens, ticks and
// closes the window, picks lengths in it, resizes, clears, copies the ring into a window's copy
// and flips capture and freeze, and a host's own thread prepares, releases, saves and restores,
// as a user and a host would at their worst. Built with ThreadSanitizer this shows the window's
// hand-overs are race-free; in the ordinary build it shows nothing crashes or leaves the ring
// inconsistent. (The engine's own stress test drives the engine alone, without the window.)

#include "PluginEditor.h"
#include "TestSupport.h"
#include "support/Components.h"
#include "support/Stress.h"
#include "ui/RingMirror.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

using namespace quillomat::test;

namespace
{
class Stress : public ProcessorTest
{
};

TEST_F (Stress, AudioKeepsRunningWhileTheWindowAndHostChangeEverything)
{
    prepare (2000.0, 1024);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, hostCalls { 0 };

    std::thread audio ([&]
    {
        StressBlocks blocksToPlay;
        juce::AudioBuffer<float> block (2, 1024);
        juce::MidiBuffer midi;

        while (running.load())
        {
            const int size = blocksToPlay.next (block);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, size);
            processor->processBlock (view, midi);

            ++blocks;
        }
    });

    // A host calling in from a thread of its own, beside the message thread.
    std::thread host ([&]
    {
        std::mt19937 rng (13);
        juce::MemoryBlock state;

        while (running.load())
        {
            switch (rng() % 4)
            {
                case 0: processor->prepareToPlay ((rng() % 2) != 0 ? 2000.0 : 1000.0, 1024); break;
                case 1: processor->releaseResources(); break;
                case 2: processor->getStateInformation (state); break;
                default:
                    if (state.getSize() > 0)
                        processor->setStateInformation (state.getData(), (int) state.getSize());
                    break;
            }

            ++hostCalls;
        }
    });

    std::unique_ptr<juce::AudioProcessorEditor> window;
    quillomat::RingMirror mirror;
    std::mt19937 rng (11);
    const StressTime runTime;
    int operations = 0;
    int copies = 0;

    while (runTime.goesOn (blocks.load() > 1000 && hostCalls.load() > 50 && operations > 50))
    {
        switch (rng() % 12)
        {
            case 0: processor->getEngine().setBufferLengthSeconds ((rng() % 2) != 0 ? 120.0 : 300.0); break;
            case 1: processor->getEngine().clear(); break;
            case 2: processor->prepareToPlay ((rng() % 2) != 0 ? 2000.0 : 1000.0, 1024); break;
            case 3: processor->getEngine().getTakes().setFrozen ((rng() % 2) != 0); break;
            case 4: processor->getEngine().getTakes().setEnabled ((rng() % 4) != 0); break;
            case 5: playHead.playing = ! playHead.playing.load(); break;
            case 6:
                processor->getEngine().consumeCompletedTake();
                processor->getEngine().getTakes().consumeResumeEvent();
                break;
            case 7: processor->getEngine().getSettings().setVisualPrefs ((float) (rng() % 100) / 100.0f, (rng() % 2) != 0); break;
            case 8:
                // The window's copy: the newest audio, and a stretch of the history.
                mirror.catchUp (processor->getEngine().getRing());
                copies += mirror.fillHistory (processor->getEngine().getRing()).has_value() ? 1 : 0;
                break;
            case 9:
                if (window == nullptr)
                    window.reset (processor->createEditor());
                else
                    window.reset();
                break;
            case 10:
                if (auto* editor = dynamic_cast<QuillomatAudioProcessorEditor*> (window.get()))
                    editor->timerCallback();
                break;
            default:
                if (window != nullptr)
                    find<juce::ComboBox> (*window, "bufferLength").setSelectedId (1 + (int) (rng() % 3), juce::sendNotificationSync);
                break;
        }

        ++operations;
    }

    running = false;
    audio.join();
    host.join();
    window.reset();

    const auto& ring = processor->getEngine().getRing();
    EXPECT_GE (ring.getWritePosition(), 0);
    EXPECT_LT (ring.getWritePosition(), processor->getEngine().getRing().getNumSamples());
    EXPECT_LE (ring.getValidSamples(), processor->getEngine().getRing().getNumSamples());
    EXPECT_EQ (recordingOf (ring).getNumSamples(), ring.getNumSamples()); // nothing stays held
    EXPECT_GT (blocks.load(), 1000);
    EXPECT_GT (hostCalls.load(), 50);
    EXPECT_GT (operations, 50);
    std::cout << blocks.load() << " blocks, " << operations << " message-thread operations, " << hostCalls.load()
              << " host-thread calls, " << copies << " history fills" << std::endl;
}
}
