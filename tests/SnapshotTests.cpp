// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TestSupport.h"

using namespace quillomat::test;

namespace
{
struct Mirror
{
    juce::AudioBuffer<float> buffer;
    int total = -1, valid = -1, channels = -1, writePosition = -1;

    bool refresh (QuillomatAudioProcessor& p) { return p.tryGetRollingSnapshotForUI (buffer, total, valid, channels, writePosition); }
};

class Snapshot : public ProcessorTest
{
};

TEST_F (Snapshot, ARingShorterThanOneRefreshIsCopiedWhole)
{
    prepare (10.0); // 1200 samples
    feed (1500, ramp());

    Mirror mirror;
    ASSERT_TRUE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 1200);
    EXPECT_EQ (mirror.valid, 1200);
    EXPECT_EQ (mirror.channels, 2);
    EXPECT_EQ (mirror.writePosition, 300);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1200; ++i)
            ASSERT_EQ (mirror.buffer.getSample (c, i), ring (c, i)) << c << ":" << i;
}

// p = 100 in a 5,292,000-sample ring: the refresh covers 5,288,004..5,291,999 and 0..99.
TEST_F (Snapshot, ARefreshCopiesTheNewest4096SamplesAtTheirOwnIndices)
{
    ASSERT_EQ (ringSize(), 5'292'000);
    feed (5'292'100, ramp(), 8192);
    ASSERT_EQ (writePosition(), 100);

    Mirror mirror;
    mirror.buffer.setSize (2, 5'292'000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (mirror.buffer.getWritePointer (c), -7.0f, 5'292'000);

    ASSERT_TRUE (mirror.refresh (*processor));

    auto copied = [] (int i) { return i < 100 || i >= 5'288'004; };

    for (int i : { 0, 99, 100, 101, 5'288'003, 5'288'004, 5'291'999, 2'000'000 })
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (mirror.buffer.getSample (c, i), copied (i) ? ring (c, i) : -7.0f) << "index " << i;
}

TEST_F (Snapshot, TheMirrorFollowsTheRingAcrossRefreshes)
{
    prepare (1000.0);
    Mirror mirror;

    for (int round = 0; round < 20; ++round)
    {
        feed (3000, ramp(), 480);
        ASSERT_TRUE (mirror.refresh (*processor));
    }

    ASSERT_EQ (mirror.valid, 60'000);

    for (int i = 0; i < 60'000; i += 7)
        ASSERT_EQ (mirror.buffer.getSample (0, i), ring (0, i)) << i;
}

TEST_F (Snapshot, ALengthChangeReshapesTheMirrorToSilence)
{
    prepare (10.0);
    feed (500, constant (0.5f));
    Mirror mirror;
    ASSERT_TRUE (mirror.refresh (*processor));

    processor->setBufferLengthSeconds (600.0);
    ASSERT_TRUE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 6000);
    EXPECT_EQ (mirror.buffer.getNumSamples(), 6000);
    EXPECT_EQ (mirror.buffer.findMinMax (0, 0, 6000), juce::Range<float> (0.0f, 0.0f));
}

TEST_F (Snapshot, AStretchOfHistoryIsCopiedIntoAMirrorOfTheRingsShape)
{
    prepare (100.0); // 12,000 samples
    feed (20'000, ramp());

    Mirror mirror;
    ASSERT_TRUE (mirror.refresh (*processor));
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (mirror.buffer.getWritePointer (c), -7.0f, 12'000);

    ASSERT_TRUE (processor->tryCopyRingForUI (mirror.buffer, 1000, 500));
    for (int i : { 999, 1000, 1499, 1500 })
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (mirror.buffer.getSample (c, i), (i >= 1000 && i < 1500) ? ring (c, i) : -7.0f) << i;

    // A stretch outside the ring, or a mirror of another shape, gets nothing.
    EXPECT_FALSE (processor->tryCopyRingForUI (mirror.buffer, 11'900, 200));
    EXPECT_FALSE (processor->tryCopyRingForUI (mirror.buffer, -1, 10));
    EXPECT_FALSE (processor->tryCopyRingForUI (mirror.buffer, 0, 0));
    juce::AudioBuffer<float> other (2, 6000);
    EXPECT_FALSE (processor->tryCopyRingForUI (other, 0, 100));
    EXPECT_EQ (mirror.buffer.getSample (0, 11'950), -7.0f);
}

TEST_F (Snapshot, ARefreshDuringAResizeOrWithoutARingChangesNothing)
{
    prepare (10.0);
    feed (100, constant (0.5f));

    Mirror mirror;
    processor->bufferBusy.store (true);
    EXPECT_FALSE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, -1);
    EXPECT_EQ (mirror.writePosition, -1);
    processor->bufferBusy.store (false);

    {
        // A resize that holds the ring (started on another thread) is not waited for.
        std::lock_guard<std::mutex> resizing (processor->bufferMutex);
        EXPECT_FALSE (mirror.refresh (*processor));
        EXPECT_EQ (mirror.total, -1);
    }

    prepare (0.0);
    EXPECT_FALSE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 0);
}

TEST_F (Snapshot, AFullCopyIsOnlyGivenWhileTheViewIsFrozen)
{
    prepare (10.0);
    feed (1300, ramp());

    EXPECT_EQ (processor->getRollingSnapshot().getNumChannels(), 0);
    EXPECT_EQ (processor->getRollingSnapshot().getNumSamples(), 0);

    processor->setFrozenState (true);
    const auto copy = processor->getRollingSnapshot();
    ASSERT_EQ (copy.getNumChannels(), 2);
    ASSERT_EQ (copy.getNumSamples(), 1200);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1200; ++i)
            ASSERT_EQ (copy.getSample (c, i), ring (c, i)); // ring order, not rotated

    processor->setFrozenState (false);
    processor->playbackCaptureFreeze.store (true); // a completed take holds the view
    EXPECT_EQ (processor->getRollingSnapshot().getNumSamples(), 1200);
}

TEST_F (Snapshot, AnExportReadsStretchesOfOneRecordingOnly)
{
    prepare (10.0); // 1200 samples
    feed (1300, ramp());
    juce::AudioBuffer<float> chunk (2, 100);
    chunk.clear();
    const auto generation = processor->getRingGeneration();

    EXPECT_FALSE (processor->copyRingForExport (100, 50, generation, chunk, 10)); // the view is not held

    processor->setFrozenState (true);
    ASSERT_TRUE (processor->copyRingForExport (100, 50, generation, chunk, 10));
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (chunk.getSample (c, 9), 0.0f);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ (chunk.getSample (c, 10 + i), ring (c, 100 + i));
        EXPECT_EQ (chunk.getSample (c, 60), 0.0f);
    }

    // Outside the ring, past the chunk's end, or from a recording since cleared: nothing.
    const std::tuple<int, int, int> outside[] = { { 1190, 20, 0 }, { -1, 10, 0 }, { 0, 0, 0 }, { 0, 60, 50 } };
    for (const auto& [start, count, destStart] : outside)
        EXPECT_FALSE (processor->copyRingForExport (start, count, generation, chunk, destStart)) << start << "+" << count;

    processor->clearBuffer();
    EXPECT_FALSE (processor->copyRingForExport (0, 10, generation, chunk, 0));
    EXPECT_TRUE (processor->copyRingForExport (0, 10, processor->getRingGeneration(), chunk, 0));
}

TEST_F (Snapshot, AFullCopyDoesNotWaitForARunningClear)
{
    prepare (10.0);
    processor->setFrozenState (true);

    std::lock_guard<std::mutex> clearing (processor->bufferMutex);
    const auto copy = processor->getRollingSnapshot();
    EXPECT_EQ (copy.getNumChannels(), 0);
    EXPECT_EQ (copy.getNumSamples(), 0);
}
}
