// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// quillomat_fuzz [SECONDS [SEED]]: feeds the processor hostile project states and preferences
// files, directly through its code, for SECONDS (10 unless given), starting from SEED (random
// unless given, and printed so that a failure can be made again). Exits 1 at the first input
// after which a setting lies outside its range or the audio does not pass through bit for bit;
// an input that crashes or hangs the processor ends the run the same way.
//
// (quillomat-host fuzz does the same through the built bundle's VST3 interface.)

#include "PluginProcessor.h"
#include "support/Assertions.h"
#include "support/FuzzRun.h"
#include "support/PrivateHome.h"

#include <juce_events/juce_events.h>

namespace
{
using namespace quillomat::support;

class DirectTarget : public FuzzTarget
{
public:
    DirectTarget() { startAfresh(); }

    void restoreState (const juce::MemoryBlock& state) override { processor->setStateInformation (state.getData(), (int) state.getSize()); }

    void startAfresh() override
    {
        processor.reset();
        processor = std::make_unique<QuillomatAudioProcessor>();

        // A low rate keeps each new ring small: the fuzzer is after the settings, not the audio.
        processor->setRateAndBufferSizeDetails (1000.0, 1024);
        processor->prepareToPlay (1000.0, 1024);
    }

    juce::MemoryBlock savedState() override
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }

    void process (juce::AudioBuffer<float>& block) override
    {
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }

    juce::File preferencesFile() override { return QuillomatAudioProcessor::getPreferencesOptions().getDefaultFile(); }

private:
    std::unique_ptr<QuillomatAudioProcessor> processor;
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    const auto seed = argc > 2 ? (std::uint64_t) std::strtoull (argv[2], nullptr, 10) : (std::uint64_t) juce::Random::getSystemRandom().nextInt64();
    std::cout << "quillomat_fuzz: seed " << seed << ", " << seconds << " s" << std::endl;

    PrivateHome home (PrivateHome::Temporary::own);
    treatAssertionsAsFaults ([seed] (const juce::String&)
    {
        std::cout << "quillomat_fuzz: a JUCE assertion fired; seed " << seed << std::endl;
        std::_Exit (70);
    });
    juce::ScopedJuceInitialiser_GUI juce;

    DirectTarget target;
    FuzzRun run (target, seed, 8);
    const auto outcome = run.run (hostileStates(), seconds);
    return reportFuzz ("quillomat_fuzz", outcome) ? 0 : 1;
}
