// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EngineSupport.h"
#include "support/Eventually.h"
#include "support/LowMemory.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
// At 10 Hz a two-minute ring holds 1200 samples: small enough to check sample by sample.
constexpr double tinyRate = 10.0;
constexpr int tinyRing = 1200;

class Ring : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        prepare (tinyRate);
    }
};

TEST_F (Ring, IsAllocatedOnlyWhenTheHostPrepares)
{
    engine->setBufferLengthSeconds (600.0);
    create();
    EXPECT_EQ (ringSize(), 0);
    EXPECT_EQ (engine->getRingSeconds(), 0.0);

    auto block = makeBlock (2, 256, constant (0.5f));
    process (block); // a host that plays before it prepares
    EXPECT_EQ (block.getSample (1, 255), 0.5f);
    EXPECT_EQ (validSamples(), 0);

    prepare (tinyRate);
    EXPECT_EQ (ringSize(), 6000);
    EXPECT_EQ (ring().getState().numChannels, 2);
    EXPECT_EQ (engine->getRingSeconds(), 600.0);
    EXPECT_FALSE (engine->isRingCutShort());
    EXPECT_EQ (writePosition(), 0);
    EXPECT_EQ (validSamples(), 0);
}

TEST_F (Ring, RecordsEachSampleAtItsRingIndexAndWrapsAtTheEnd)
{
    takes().setEnabled (false);
    feed (1000, ramp(), 250);
    feed (400, ramp(), 400); // straddles the end of the ring

    EXPECT_EQ (writePosition(), 200);
    EXPECT_EQ (validSamples(), tinyRing);
    EXPECT_TRUE (ring().isFull());

    const auto ring = recorded();

    for (int i : { 0, 199, 200, 999, 1000, 1199 })
    {
        const int fedAt = i < 200 ? i + tinyRing : i;
        EXPECT_EQ (ring.getSample (0, i), ramp() (0, fedAt)) << "index " << i;
        EXPECT_EQ (ring.getSample (1, i), ramp() (1, fedAt)) << "index " << i;
    }
}

TEST_F (Ring, ABlockLongerThanTheRingKeepsItsNewestSamples)
{
    takes().setEnabled (false);
    feed (3000, ramp(), 3000);

    EXPECT_EQ (writePosition(), 3000 % tinyRing);
    EXPECT_EQ (validSamples(), tinyRing);

    // Sample i of the block belongs at index i mod 1200; the last one written there wins.
    const auto ring = recorded();

    for (int index = 0; index < tinyRing; ++index)
    {
        const int newest = index + (index < 600 ? 2400 : 1200);
        ASSERT_EQ (ring.getSample (0, index), ramp() (0, newest)) << "index " << index;
    }
}

// Blocks of lengths that are and are not whole vectors, mono and stereo by turns, fed around the
// ring several times: after each round every index holds the newest sample fed there, and
// silence on the channel a mono block lacks.
TEST_F (Ring, EveryIndexHoldsTheNewestSampleWhateverTheBlockLengths)
{
    takes().setEnabled (false);
    const int lengths[] = { 1201, 1199, 1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 33, 250, 7, 5, 3 };
    std::vector<std::array<float, 2>> expected ((size_t) tinyRing);
    int fed = 0, blocks = 0;

    for (int round = 0; round < 3; ++round)
    {
        for (const int length : lengths)
        {
            const int channels = ++blocks % 2 == 0 ? 1 : 2;
            process (makeBlock (channels, length, ramp(), fed));

            for (int i = fed; i < fed + length; ++i)
                expected[(size_t) (i % tinyRing)] = { ramp() (0, i), channels == 2 ? ramp() (1, i) : 0.0f };

            fed += length;
        }

        ASSERT_EQ (writePosition(), fed % tinyRing);
        const auto ring = recorded();

        for (int index = 0; index < tinyRing; ++index)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (ring.getSample (c, index), expected[(size_t) index][(size_t) c])
                    << "round " << round << ", channel " << c << ", index " << index;
    }
}

TEST_F (Ring, OnceFullItStaysFullUntilTheNextSizing)
{
    takes().setEnabled (false);
    feed (5000, ramp());
    EXPECT_EQ (validSamples(), tinyRing);
    EXPECT_TRUE (ring().isFull());

    prepare (tinyRate);
    EXPECT_EQ (validSamples(), 0);
    EXPECT_FALSE (ring().isFull());
}

TEST_F (Ring, PrepareEmptiesTheRingEvenAtTheSameRate)
{
    feed (700, constant (0.25f));
    prepare (tinyRate);

    EXPECT_EQ (writePosition(), 0);
    EXPECT_EQ (validSamples(), 0);
    EXPECT_EQ (ring().getState().writtenSamples, 0);

    const auto ring = recorded();
    EXPECT_EQ (ring.findMinMax (0, 0, tinyRing), juce::Range<float> (0.0f, 0.0f));
    EXPECT_EQ (ring.findMinMax (1, 0, tinyRing), juce::Range<float> (0.0f, 0.0f));
}

TEST_F (Ring, LeadingSilenceWithCaptureOffAdvancesButIsNotCounted)
{
    takes().setEnabled (false);
    feed (300, constant (0.0f), 100);
    EXPECT_EQ (writePosition(), 300);
    EXPECT_EQ (validSamples(), 0);

    feed (100, constant (5.0e-7f), 100); // below the first-sound level
    EXPECT_EQ (validSamples(), 0);

    feed (100, constant (2.0e-6f), 100);
    EXPECT_EQ (validSamples(), 100);

    feed (100, constant (0.0f), 100); // silence after the first sound counts
    EXPECT_EQ (validSamples(), 200);
    EXPECT_EQ (writePosition(), 600);
}

TEST_F (Ring, FrozenWithCaptureOffRecordsNothingButAudioStillPasses)
{
    takes().setEnabled (false);
    feed (100, constant (0.5f));
    takes().setFrozen (true);

    auto block = makeBlock (2, 64, ramp());
    const auto original = makeBlock (2, 64, ramp());
    process (block);

    EXPECT_EQ (writePosition(), 100);
    EXPECT_EQ (validSamples(), 100);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
}

TEST_F (Ring, LengthChangesSnapAndOnlyRealChangesResize)
{
    feed (500, constant (0.5f));
    const auto before = preferencesFile().loadFileAsString();

    engine->setBufferLengthSeconds (130.0); // snaps to the 120 s it already has
    EXPECT_EQ (ringSize(), tinyRing);
    EXPECT_EQ (validSamples(), 500);
    EXPECT_EQ (recorded().getSample (0, 10), 0.5f);
    EXPECT_EQ (preferencesFile().loadFileAsString(), before);

    engine->setBufferLengthSeconds (250.0);
    EXPECT_EQ (settings().bufferSeconds, 300.0);
    EXPECT_EQ (ringSize(), 3000);
    EXPECT_EQ (validSamples(), 0);
    EXPECT_EQ (recorded().getSample (0, 10), 0.0f);

    juce::PropertiesFile prefs (Settings::preferencesOptions());
    EXPECT_EQ (prefs.getDoubleValue ("bufferSeconds"), 300.0);
}

// A clear starts a new recording: the positions of a take that ended in the old one point at
// audio that is gone, so its stop event is not handed out.
TEST_F (Ring, ClearEmptiesWithoutResizingAndDropsTheOldRecordingsTake)
{
    playHead.playing = true;
    feed (300, constant (0.5f));
    playHead.playing = false;
    feed (10, constant (0.0f));
    const auto generation = ring().getGeneration();

    engine->clear();

    EXPECT_EQ (ringSize(), tinyRing);
    EXPECT_EQ (writePosition(), 0);
    EXPECT_EQ (validSamples(), 0);
    EXPECT_NE (ring().getGeneration(), generation);
    EXPECT_EQ (recorded().getSample (0, 5), 0.0f);
    EXPECT_FALSE (takeStopEvent().has_value());
}

TEST_F (Ring, AbsurdSampleRatesNeitherOverflowNorCrash)
{
    const double rates[] = { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(), 10.0e6, 1.0e-3 };

    for (const double rate : rates)
    {
        prepare (rate);
        const int size = ringSize();
        EXPECT_GE (size, 0) << "rate " << rate;
        EXPECT_LE (size, maxRingSamples) << "rate " << rate;

        auto block = makeBlock (2, 512, constant (0.5f));
        process (block);
        EXPECT_EQ (block.getSample (1, 511), 0.5f);

        if (size > 0)
            EXPECT_LT (writePosition(), size) << "rate " << rate;
        else
            EXPECT_EQ (writePosition(), 0) << "rate " << rate;
    }
}

TEST_F (Ring, BlocksWithOtherChannelCountsAreHandledSafely)
{
    takes().setEnabled (false);
    feed (10, constant (0.5f), 10);

    auto empty = juce::AudioBuffer<float> (0, 64);
    process (empty);
    auto noSamples = juce::AudioBuffer<float> (2, 0);
    process (noSamples);
    EXPECT_EQ (writePosition(), 10);

    // A mono block records silence on the channel it lacks, not stale audio.
    auto mono = makeBlock (1, 20, constant (0.25f));
    process (mono);
    EXPECT_EQ (recorded().getSample (0, 15), 0.25f);
    EXPECT_EQ (recorded().getSample (1, 15), 0.0f);
    EXPECT_EQ (ring().getLevel(), 0.25f);

    // Extra channels beyond the ring's two are passed through and not recorded.
    auto wide = makeBlock (3, 20, [] (int c, int) { return c == 2 ? 9.0f : 0.5f; });
    process (wide);
    EXPECT_EQ (recorded().getSample (1, 35), 0.5f);
    EXPECT_EQ (ring().getLevel(), 0.5f);
    EXPECT_EQ (wide.getSample (2, 0), 9.0f);
    EXPECT_EQ (writePosition(), 50);
}

TEST_F (Ring, LevelIsTheBlockRmsAndRecoversAfterNaNOrInfinity)
{
    feed (100, [] (int c, int) { return c == 0 ? 0.6f : 0.8f; }, 100);
    EXPECT_NEAR (ring().getLevel(), std::sqrt ((0.36f + 0.64f) / 2.0f), 1.0e-6f);

    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto block = makeBlock (2, 100, [poison] (int, int i) { return i == 50 ? poison : 0.5f; });
        process (block);
        EXPECT_EQ (ring().getLevel(), 0.0f);

        feed (100, constant (0.5f), 100);
        EXPECT_FLOAT_EQ (ring().getLevel(), 0.5f);
    }
}

// Every sample of a block counts, whatever its length; samples too small to square into a
// normal float count as silence in the level, and are recorded as they are.
TEST_F (Ring, LevelCountsEverySampleAndNoneTooSmallToSquare)
{
    for (const int length : { 1, 3, 4, 7, 8, 13, 33 })
    {
        // A different value at every place, so that a sample read twice or missed shows.
        const auto value = [] (int c, int i) { return 0.01f * (float) (i + 1) + (c == 0 ? 0.0f : 0.3f); };
        double squares = 0.0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                squares += (double) value (c, i) * value (c, i);

        process (makeBlock (2, length, value));
        EXPECT_NEAR (ring().getLevel(), std::sqrt (squares / (2 * length)), 1.0e-6) << length;
    }

    const float tiny[] = { std::numeric_limits<float>::denorm_min(), -1.0e-20f, 1.0e-19f };
    auto block = makeBlock (2, 30, [&] (int, int i) { return tiny[i % 3]; });
    process (block);
    EXPECT_EQ (ring().getLevel(), 0.0f);

    const auto ringNow = recorded();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ (ringNow.getSample (1, writePosition() - 30 + i), tiny[i % 3]) << i;
}

// The ring cannot be had (address space capped): it is left empty, audio keeps passing, and
// the next sizing tries again.
// Ten minutes at 192 kHz take 880 MiB; five, 440 MiB; two, 176 MiB.
TEST_F (Ring, WhenTheChosenLengthDoesNotFitTheLongestThatDoesIsKept)
{
    if (! canCapAddressSpace)
        GTEST_SKIP() << "the address space cannot be capped under a sanitizer";

    const struct
    {
        long long headroomMiB;
        double keptSeconds;
    } cases[] = { { 600, 300.0 }, { 300, 120.0 }, { 100, 0.0 } };

    for (const auto& c : cases)
    {
        engine->setBufferLengthSeconds (600.0);
        {
            const AddressSpaceCap cap (c.headroomMiB);
            ASSERT_TRUE (cap.isCapped());
            prepare (192000.0);
        }

        EXPECT_EQ (engine->getRingSeconds(), c.keptSeconds) << c.headroomMiB << " MiB";
        EXPECT_EQ (ringSize(), (int) (c.keptSeconds * 192000.0)) << c.headroomMiB << " MiB";
        EXPECT_TRUE (engine->isRingCutShort());
        EXPECT_EQ (settings().bufferSeconds, 600.0) << "the choice stands for when memory allows";

        // Audio passes as ever, and what fits is recorded.
        auto block = makeBlock (2, 256, constant (0.5f));
        process (block);
        EXPECT_EQ (block.getSample (0, 255), 0.5f);
        EXPECT_EQ (validSamples(), c.keptSeconds > 0.0 ? 256 : 0);

        // With memory to spare, the next sizing has the chosen length again.
        prepare (tinyRate);
        EXPECT_EQ (ringSize(), 6000);
        EXPECT_EQ (engine->getRingSeconds(), 600.0);
        EXPECT_FALSE (engine->isRingCutShort());
    }
}

//==============================================================================
// The ring's own hand-overs, driven as the audio thread and a sizing would drive them.
class CaptureRingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (ring.resize (tinyRing)); }

    // Writes count samples of f as one audio block, continuing the stream.
    void write (int count, const SampleFunction& f)
    {
        const auto block = makeBlock (2, count, f, streamIndex);
        const CaptureRing::Block inBlock (ring);
        ASSERT_TRUE (inBlock.isWritable());
        ring.write (block.getArrayOfReadPointers(), 2, count, true);
        streamIndex += count;
    }

    juce::AudioBuffer<float> ringShaped() const
    {
        juce::AudioBuffer<float> buffer (2, tinyRing);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), -7.0f, tinyRing);
        return buffer;
    }

    CaptureRing ring;
    int streamIndex = 0;
};

// While a sizing holds the ring, a block keeps out and no copy waits for it.
TEST_F (CaptureRingTest, WhileHeldBlocksKeepOutAndCopiesGiveUp)
{
    write (100, constant (0.5f));
    auto dest = ringShaped();

    {
        const CaptureRing::Hold sizing (ring);
        const CaptureRing::Block block (ring);
        EXPECT_FALSE (block.isWritable());

        EXPECT_EQ (ring.tryCopyPositions (ring.getGeneration(), 0, 100, dest).result, CaptureRing::CopyResult::busy);
    }

    EXPECT_TRUE (CaptureRing::Block (ring).isWritable());
    EXPECT_EQ (ring.tryCopyPositions (ring.getGeneration(), 0, 100, dest).result, CaptureRing::CopyResult::copied);
}

// Positions of the recording land at their ring indices; a copy of a recording that the ring no
// longer holds, or into a buffer of another shape, gives nothing.
TEST_F (CaptureRingTest, PositionsAreCopiedToTheirIndicesFromTheirOwnRecordingOnly)
{
    write (2000, ramp()); // positions 0..1999; 800..1999 are still in the ring
    auto dest = ringShaped();

    const auto copy = ring.tryCopyPositions (ring.getGeneration(), 1100, 1300, dest);
    ASSERT_EQ (copy.result, CaptureRing::CopyResult::copied);
    EXPECT_EQ (copy.intactFrom, 1100);

    for (int position : { 1100, 1199, 1200, 1299 })
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (dest.getSample (c, position % tinyRing), ramp() (c, position)) << position;

    EXPECT_EQ (dest.getSample (0, 1300 % tinyRing), -7.0f);
    EXPECT_EQ (dest.getSample (0, 1099 % tinyRing), -7.0f);

    juce::AudioBuffer<float> otherShape (2, 600);
    EXPECT_EQ (ring.tryCopyPositions (ring.getGeneration(), 1100, 1300, otherShape).result, CaptureRing::CopyResult::gone);

    const auto before = ring.getGeneration();
    ring.clear();
    EXPECT_EQ (ring.tryCopyPositions (before, 0, 10, dest).result, CaptureRing::CopyResult::gone);
}

// A copy made after newer blocks overwrote part of what it asked for knows which part: the
// samples below intactFrom may be the newer audio.
TEST_F (CaptureRingTest, ACopyKnowsWhatNewerBlocksOverwrote)
{
    write (2000, constant (0.25f));
    const auto asked = ring.getState(); // the copy is planned for positions 800..1999...
    write (300, constant (0.75f));      // ...but the ring moves on before it is made
    auto dest = ringShaped();

    const auto copy = ring.tryCopyPositions (asked.generation, asked.writtenSamples - tinyRing, asked.writtenSamples, dest);
    ASSERT_EQ (copy.result, CaptureRing::CopyResult::copied);
    EXPECT_EQ (copy.intactFrom, 2300 - tinyRing);
    EXPECT_EQ (dest.getSample (0, 1100 % tinyRing), 0.25f); // certainly the recording's
}
}

// Memory given back leaves the caller an empty buffer at once; memory warmed while another
// thread writes into it keeps every byte that thread wrote, and what was never written stays
// zero. A buffer given back while it is warmed takes what is left of its warming with it.
TEST (BackgroundMemoryOfARing, GivesBackAndWarmsWithoutChangingAByte)
{
    juce::SharedResourcePointer<BackgroundMemory> memory;
    juce::AudioBuffer<float> old (2, 1 << 20);
    old.clear();
    memory->release (old);
    EXPECT_EQ (old.getNumSamples(), 0);
    EXPECT_EQ (old.getNumChannels(), 0);

    constexpr int samples = 1 << 23; // 64 MB over two channels: many pieces to warm
    juce::AudioBuffer<float> fresh;
    fresh.setSize (2, samples, false, true);
    auto* left = fresh.getWritePointer (0);
    memory->warm (left, (std::size_t) (fresh.getReadPointer (1) + samples - left) * sizeof (float));

    // Written while it is warmed, every 1,000th sample.
    for (int i = 0; i < samples; i += 1000)
        left[i] = (float) i;

    ASSERT_TRUE (support::eventually ([&] { return memory->isIdle(); }));

    for (int i = 0; i < samples; ++i)
        ASSERT_EQ (left[i], i % 1000 == 0 ? (float) i : 0.0f) << i;

    for (int i = 0; i < samples; i += 4099)
        ASSERT_EQ (fresh.getSample (1, i), 0.0f) << i;

    memory->warm (fresh.getReadPointer (0), (std::size_t) samples * sizeof (float));
    memory->warm (fresh.getReadPointer (1), (std::size_t) samples * sizeof (float));
    memory->release (fresh);
    memory->waitUntilReleased();
    EXPECT_EQ (fresh.getNumSamples(), 0);
    ASSERT_TRUE (support::eventually ([&] { return memory->isIdle(); }));
}
