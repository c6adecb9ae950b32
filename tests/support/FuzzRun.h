// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// One fuzzing run against a plug-in, however it is reached (its code directly, or its built
// bundle through a host's interface): the known hostile states and preferences files first,
// then random, mutated and structured ones until the time is up. After every input the saved
// settings must lie inside their ranges and a block of audio must pass through bit for bit.

#pragma once

#include "support/FuzzInputs.h"
#include "support/Invariants.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>

namespace quillomat::support
{

// The plug-in as the fuzzer reaches it.
class FuzzTarget
{
public:
    virtual ~FuzzTarget() = default;

    virtual void restoreState (const juce::MemoryBlock&) = 0;

    // Replaces the instance with a new one, which reads the preferences file as it starts.
    virtual void startAfresh() = 0;

    virtual juce::MemoryBlock savedState() = 0;
    virtual void process (juce::AudioBuffer<float>&) = 0;

    // Where new instances look for the preferences file.
    virtual juce::File preferencesFile() = 0;
};

struct FuzzOutcome
{
    long states = 0, preferences = 0;
    double seconds = 0.0;
    std::string failure; // empty when every input passed

    double inputsPerSecond() const { return seconds > 0.0 ? (double) (states + preferences) / seconds : 0.0; }
};

class FuzzRun
{
public:
    // One preferences file for every preferencesEvery inputs (a new instance costs more).
    FuzzRun (FuzzTarget& t, std::uint64_t seed, int preferencesEvery) : target (t), inputs (seed), seedNumber (seed), every (preferencesEvery) {}

    FuzzOutcome run (const std::vector<Seed>& stateSeeds, double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [start] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

        const auto preferenceSeeds = hostilePreferences();

        for (const auto& seed : stateSeeds)
            if (! tryState (seed.bytes, "state seed: " + seed.name))
                return finish (elapsed());

        for (const auto& seed : preferenceSeeds)
            if (! tryPreferences (seed.bytes, "preferences seed: " + seed.name))
                return finish (elapsed());

        if (! tryPipes())
            return finish (elapsed());

        for (long n = 0; elapsed() < seconds; ++n)
        {
            const auto where = "random input " + std::to_string (n) + " of seed " + std::to_string (seedNumber);
            const bool passed = n % every == every - 1 ? tryPreferences (inputs.nextPreferences (preferenceSeeds), where)
                                                       : tryState (inputs.nextState (stateSeeds), where);

            if (! passed)
                break;
        }

        return finish (elapsed());
    }

private:
    // Seeds are named as they go in, so that one that crashes the plug-in is the last line.
    static void announce (const std::string& what)
    {
        if (what.find ("seed: ") != std::string::npos)
            std::cout << "  " << what << std::endl;
    }

    bool tryState (const juce::MemoryBlock& bytes, const std::string& what)
    {
        announce (what);
        target.restoreState (bytes);
        ++outcome.states;
        return check (what, bytes);
    }

    bool tryPreferences (const juce::MemoryBlock& bytes, const std::string& what)
    {
        announce (what);
        const auto file = target.preferencesFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        target.startAfresh();
        ++outcome.preferences;
        return check (what, bytes);
    }

    // A pipe in the file's place, and a link to one: opening either would wait forever.
    bool tryPipes()
    {
        const auto file = target.preferencesFile();
        const auto pipe = file.getSiblingFile ("fuzz-pipe");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        pipe.deleteFile();
        mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);

        bool passed = pipe.createSymbolicLink (file, true);

        if (passed)
        {
            target.startAfresh();
            ++outcome.preferences;
            passed = check ("a link to a pipe as the preferences file", {});
        }

        file.deleteFile();

        if (passed && std::rename (pipe.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        {
            target.startAfresh();
            ++outcome.preferences;
            passed = check ("a pipe as the preferences file", {});
        }

        file.deleteFile();
        pipe.deleteFile();
        return passed;
    }

    bool check (const std::string& what, const juce::MemoryBlock& input)
    {
        const auto settings = settingsInState (target.savedState());

        if (! settings.has_value())
            return fail (what, "the saved state holds no settings", input);

        if (const auto outside = settingsOutOfRange (*settings); ! outside.empty())
            return fail (what, "out of range: " + outside, input);

        juce::AudioBuffer<float> block (2, 1 + (int) inputs.below (1024));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, inputs.nextSample());

        juce::AudioBuffer<float> sent (block);
        target.process (block);

        if (! isBitIdentical (block, sent))
            return fail (what, "the audio did not pass through bit for bit", input);

        return true;
    }

    bool fail (const std::string& what, const std::string& why, const juce::MemoryBlock& input)
    {
        outcome.failure = what + ": " + why + " (input of " + std::to_string (input.getSize()) + " bytes: "
                        + input.toBase64Encoding().substring (0, 400).toStdString() + ")";
        return false;
    }

    FuzzOutcome finish (double seconds)
    {
        outcome.seconds = seconds;
        return outcome;
    }

    FuzzTarget& target;
    FuzzInputs inputs;
    const std::uint64_t seedNumber;
    const int every;
    FuzzOutcome outcome;
};

// Prints what a run did, for the log; true when it passed.
inline bool reportFuzz (const std::string& name, const FuzzOutcome& outcome)
{
    std::cout << name << ": " << outcome.states << " states and " << outcome.preferences << " preferences files in "
              << juce::String (outcome.seconds, 1) << " s (" << std::lround (outcome.inputsPerSecond()) << " inputs/s)" << std::endl;

    if (! outcome.failure.empty())
        std::cout << name << " FAILED: " << outcome.failure << std::endl;

    return outcome.failure.empty();
}

} // namespace quillomat::support
