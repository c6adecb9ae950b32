// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the processor tests share: a fixture that owns a processor with a play head the test
// drives, and helpers that feed it audio as a host would and read back what it recorded.

#pragma once

#include "EngineSupport.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quillomat::test
{

using namespace quillomat::support;

// A file system of a few KiB (64 unless told) mounted for the test's life, to see what a full
// disk (or a read-only one) does. Needs root; isMounted() is false where it cannot be had.
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::File& where, bool readOnly = false, juce::int64 bytes = 65536) : mountPoint (where)
    {
        mountPoint.createDirectory();
        const juce::String options = "size=" + juce::String (bytes) + (readOnly ? ",ro" : "");
        const auto command = "mount -t tmpfs -o " + options + " tmpfs '" + mountPoint.getFullPathName() + "' 2>/dev/null";
        mounted = geteuid() == 0 && std::system (command.toRawUTF8()) == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            std::system (("umount '" + mountPoint.getFullPathName() + "'").toRawUTF8());
    }

    bool isMounted() const { return mounted; }

private:
    juce::File mountPoint;
    bool mounted = false;
};

// Every test starts from a user account with no preferences file.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preferencesFile().deleteFile();
        create();
    }

    // A new processor; in a host whose description is given, or outside any host.
    void create (const juce::String& hostDescription = {})
    {
        processor = hostDescription.isEmpty() ? std::make_unique<QuillomatAudioProcessor>()
                                              : std::make_unique<QuillomatAudioProcessor> (hostDescription);
        processor->setPlayHead (&playHead);
    }

    // Prepares as a host would; the ring is sized for this rate.
    void prepare (double sampleRate, int blockSize = 512)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }

    // Feeds numSamples of f in blocks of blockSize, continuing the stream index.
    void feed (int numSamples, const SampleFunction& f, int blockSize = 512)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - done);
            auto block = makeBlock (2, n, f, streamIndex);
            process (block);
            streamIndex += n;
        }
    }

    // What the ring holds, in ring order.
    juce::AudioBuffer<float> recorded() const { return recordingOf (processor->getEngine().getRing()); }

    int writePosition() const { return processor->getEngine().getRing().getWritePosition(); }
    int validSamples() const { return processor->getEngine().getRing().getValidSamples(); }
    int ringSize() const { return processor->getEngine().getRing().getNumSamples(); }
    Settings::Values settings() const { return processor->getEngine().getSettings().get(); }

    // The take that completed, as ring indices (end exclusive).
    std::optional<TakeIndices> takeStopEvent()
    {
        const auto take = processor->getEngine().consumeCompletedTake();

        if (! take.has_value())
            return std::nullopt;

        return TakeIndices { wrapIndex (take->start, ringSize()), wrapIndex (take->end, ringSize()) };
    }

    TransportPlayHead playHead;
    std::unique_ptr<QuillomatAudioProcessor> processor;
    int streamIndex = 0;
};

} // namespace quillomat::test
