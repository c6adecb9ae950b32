// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TestSupport.h"

using namespace quillomat::test;

namespace
{
// Mirror is the UI's copy of the ring, kept between refreshes. Each count starts at -1, so a count
// that a refresh leaves unset cannot pass for a real zero.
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
    // At 10 Hz the two-minute ring holds 1200 samples, so the 1500 fed below wrap it once and
    // leave the write position at 1500 - 1200 = 300.
    prepare (10.0); // 1200 samples
    feed (1500, ramp());

    Mirror mirror;
    ASSERT_TRUE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 1200);
    EXPECT_EQ (mirror.valid, 1200);
    EXPECT_EQ (mirror.channels, 2);
    EXPECT_EQ (mirror.writePosition, 300);

    const auto ring = recorded();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1200; ++i)
            ASSERT_EQ (mirror.buffer.getSample (c, i), ring.getSample (c, i)) << c << ":" << i;
}

// p = 100 in a 5,292,000-sample ring: the refresh covers 5,288,004..5,291,999 and 0..99.
TEST_F (Snapshot, ARefreshCopiesTheNewest4096SamplesAtTheirOwnIndices)
{
    // 44100 Hz times 120 s gives 5,292,000 samples; feeding 100 more than that leaves the write
    // position at 100.
    prepare (44100.0);
    ASSERT_EQ (ringSize(), 5'292'000);
    feed (5'292'100, ramp(), 8192);
    ASSERT_EQ (writePosition(), 100);

    Mirror mirror;
    // The mirror is filled with -7 so that every index a refresh does not copy keeps the marker.
    // The newest 4096 samples end at index 99: 100 of them sit at 0..99 and the other 3996 start
    // at 5,292,000 - 3996 = 5,288,004.
    mirror.buffer.setSize (2, 5'292'000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (mirror.buffer.getWritePointer (c), -7.0f, 5'292'000);

    ASSERT_TRUE (mirror.refresh (*processor));

    const auto ring = recorded();
    auto copied = [] (int i) { return i < 100 || i >= 5'288'004; };

    for (int i : { 0, 99, 100, 101, 5'288'003, 5'288'004, 5'291'999, 2'000'000 })
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (mirror.buffer.getSample (c, i), copied (i) ? ring.getSample (c, i) : -7.0f) << "index " << i;
}

TEST_F (Snapshot, TheMirrorFollowsTheRingAcrossRefreshes)
{
    // At 1000 Hz the ring holds 120,000 samples. Each round feeds 3000, fewer than one refresh's
    // 4096, so every new sample is copied before the next round; twenty rounds give 60,000 valid
    // samples.
    prepare (1000.0);
    Mirror mirror;

    for (int round = 0; round < 20; ++round)
    {
        feed (3000, ramp(), 480);
        ASSERT_TRUE (mirror.refresh (*processor));
    }

    ASSERT_EQ (mirror.valid, 60'000);
    const auto ring = recorded();

    for (int i = 0; i < 60'000; i += 7)
        ASSERT_EQ (mirror.buffer.getSample (0, i), ring.getSample (0, i)) << i;
}

TEST_F (Snapshot, ALengthChangeReshapesTheMirrorToSilence)
{
    prepare (10.0);
    feed (500, constant (0.5f));
    Mirror mirror;
    ASSERT_TRUE (mirror.refresh (*processor));

    // 600 s at 10 Hz is 6000 samples; the resize empties the ring, so the mirror takes the new
    // size and holds only silence.
    processor->setBufferLengthSeconds (600.0);
    ASSERT_TRUE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 6000);
    EXPECT_EQ (mirror.buffer.getNumSamples(), 6000);
    EXPECT_EQ (mirror.buffer.findMinMax (0, 0, 6000), juce::Range<float> (0.0f, 0.0f));
}

TEST_F (Snapshot, ARefreshWithoutARingChangesNothingButTheSizes)
{
    // A rate of 0 gives no ring. The refresh returns false but still sets total and the buffer to
    // zero.
    prepare (0.0);

    Mirror mirror;
    EXPECT_FALSE (mirror.refresh (*processor));
    EXPECT_EQ (mirror.total, 0);
    EXPECT_EQ (mirror.buffer.getNumSamples(), 0);
}

TEST_F (Snapshot, AFullCopyIsOnlyGivenWhileTheViewIsHeld)
{
    prepare (10.0);
    feed (1300, ramp());

    // Neither frozen nor held, the processor hands out an empty buffer.
    EXPECT_EQ (processor->getRollingSnapshot().getNumChannels(), 0);
    EXPECT_EQ (processor->getRollingSnapshot().getNumSamples(), 0);

    processor->setFrozenState (true);
    const auto copy = processor->getRollingSnapshot();
    ASSERT_EQ (copy.getNumChannels(), 2);
    ASSERT_EQ (copy.getNumSamples(), 1200);

    const auto ring = recorded();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1200; ++i)
            ASSERT_EQ (copy.getSample (c, i), ring.getSample (c, i)); // ring order, not rotated

    // A completed take holds the view as well.
    processor->setFrozenState (false);
    // Starting and then stopping the playhead completes a take, which holds the view without a
    // freeze.
    playHead.playing = true;
    feed (100, constant (0.5f));
    playHead.playing = false;
    feed (10, constant (0.0f));
    ASSERT_TRUE (processor->isCaptureFreezeHeld());
    EXPECT_EQ (processor->getRollingSnapshot().getNumSamples(), 1200);
}
}
