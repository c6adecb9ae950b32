// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the processor tests share: a play head the tests drive, a fixture that owns a
// processor, and helpers that feed it audio the way a host would.

#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace quillomat::test
{

// A host transport the test switches between playing and stopped, or takes away.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition.load())
            return {};

        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setIsRecording (recording.load());
        return info;
    }

    std::atomic<bool> playing { false };
    std::atomic<bool> recording { false };
    std::atomic<bool> reportsPosition { true };
};

// Fills a block: value (channel, index within the whole stream).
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

inline juce::AudioBuffer<float> makeBlock (int numChannels, int numSamples, const SampleFunction& f, int firstIndex = 0)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, f (c, firstIndex + i));

    return block;
}

// How many pixels of an image match.
inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// A file system of a few KiB mounted for the test's life, to see what a full disk does.
// Needs root; isMounted() is false where it cannot be had.
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::File& where) : mountPoint (where)
    {
        mountPoint.createDirectory();
        const auto command = "mount -t tmpfs -o size=64k tmpfs '" + mountPoint.getFullPathName() + "' 2>/dev/null";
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

// The preferences file as the processor resolves it; the test run's HOME is a private folder.
inline juce::File preferencesFile()
{
    return QuillomatAudioProcessor::getPreferencesOptions().getDefaultFile();
}

// Every test starts from a user account with no preferences file.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preferencesFile().deleteFile();
        create();
    }

    void create()
    {
        processor = std::make_unique<QuillomatAudioProcessor>();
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

    float ring (int channel, int index) const { return processor->rollingBuffer.getSample (channel, index); }
    int writePosition() const { return processor->writePosition.load(); }
    int validSamples() const { return processor->validSamples.load(); }
    int ringSize() const { return processor->getTotalBufferSamples(); }

    TestPlayHead playHead;
    std::unique_ptr<QuillomatAudioProcessor> processor;
    int streamIndex = 0;
};

} // namespace quillomat::test
