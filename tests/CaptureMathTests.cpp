// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "engine/CaptureMath.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace quillomat;

namespace
{
// NaN and the infinities are fed to each helper so that the tables pin down what it returns for
// input that is not a usable number.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The table sets the thresholds: 209.9 s gives 120 and 210 gives 300; 449.9 gives 300 and 450
// gives 600. Negative, zero and -inf lengths give 120, while NaN and +inf give 600.
TEST (SnapBufferSeconds, SnapsEveryLengthToTwoFiveOrTenMinutes)
{
    const std::pair<double, double> cases[] = {
        { 29.0, 120.0 },  { 45.0, 120.0 },  { 209.9, 120.0 }, { 210.0, 300.0 }, { 449.9, 300.0 },
        { 450.0, 600.0 }, { 599.0, 600.0 }, { 1000.0, 600.0 }, { -5.0, 120.0 }, { 0.0, 120.0 },
        { nan, 600.0 },   { inf, 600.0 },   { -inf, 120.0 },
    };

    // One EXPECT runs over every row, so the streamed length names the row that failed.
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ (snapBufferSeconds (seconds), expected) << "length " << seconds;
}

TEST (RingSamplesFor, SizesTheRingAndNeverOverflows)
{
    struct Case
    {
        double rate, seconds;
        int expected;
    };

    // Rows are rate × seconds, truncated: 44100.5 × 120 = 5,292,060. A rate that is zero,
    // negative, NaN or +inf gives no ring, and so does a denormal. A rate of 10 MHz × 600 s is 6e9
    // samples, beyond int range, so it comes back as maxRingSamples, as 1e300 does.
    const Case cases[] = {
        { 44100.0, 120.0, 5'292'000 },
        { 48000.0, 600.0, 28'800'000 },
        { 192000.0, 600.0, 115'200'000 },
        { 44100.5, 120.0, 5'292'060 },            // truncated toward zero
        { 0.0, 120.0, 0 },                        // no rate: no ring, blocks pass unrecorded
        { -48000.0, 120.0, 0 },
        { nan, 120.0, 0 },
        { inf, 120.0, 0 },
        { 10.0e6, 600.0, maxRingSamples },        // 10 MHz: capped, not an int overflow
        { 1.0e300, 600.0, maxRingSamples },
        { std::numeric_limits<double>::denorm_min(), 600.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ringSamplesFor (c.rate, c.seconds), c.expected) << "rate " << c.rate << " seconds " << c.seconds;
}

// A tenth of the rate: 48000 gives 4800. Rates of zero, NaN, negative or +inf fall back to 4410,
// the 44.1 kHz value. A huge finite rate is capped at maxRingSamples.
TEST (SilenceTimeout, IsATenthOfASecondAtAUsableRate)
{
    EXPECT_EQ (silenceTimeoutSamples (48000.0), 4800);
    EXPECT_EQ (silenceTimeoutSamples (44100.0), 4410);
    EXPECT_EQ (silenceTimeoutSamples (0.0), 4410);
    EXPECT_EQ (silenceTimeoutSamples (nan), 4410);
    EXPECT_EQ (silenceTimeoutSamples (-1.0), 4410);
    EXPECT_EQ (silenceTimeoutSamples (inf), 4410);
    EXPECT_EQ (silenceTimeoutSamples (1.0e300), maxRingSamples);
}

TEST (WrapIndex, GivesTheNonNegativeRemainder)
{
    // The expected remainders are never negative: -1 mod 10 is 9 and -11 is 9. The -5,000,000,000
    // row checks an index past int range, with its expected value written as the truncating % plus
    // size, then % again.
    const std::tuple<std::int64_t, int, int> cases[] = {
        { 0, 10, 0 }, { 9, 10, 9 }, { 10, 10, 0 }, { -1, 10, 9 }, { -10, 10, 0 }, { -11, 10, 9 },
        { -5'000'000'000LL, 7, (int) (((-5'000'000'000LL % 7) + 7) % 7) }, { 5'292'100, 5'292'000, 100 },
    };

    for (const auto& [index, size, expected] : cases)
        EXPECT_EQ (wrapIndex (index, size), expected) << index << " mod " << size;
}

TEST (RingSpan, SplitsAStretchAtTheRingsEnd)
{
    // A RingSpan has the start, the part up to the ring's end, and the part that wraps to index 0.
    // For example, 95 + 10 in a ring of 100 gives 5 and 5. A stretch of 90 + 10 just fits, so
    // nothing wraps. A stretch of 99 + 100 gives 1 and then 99.
    const std::tuple<int, int, int, RingSpan> cases[] = {
        { 0, 10, 100, { 0, 10, 0 } },
        { 95, 10, 100, { 95, 5, 5 } },
        { 90, 10, 100, { 90, 10, 0 } },
        { 99, 100, 100, { 99, 1, 99 } },
        { 0, 0, 100, { 0, 0, 0 } },
    };

    for (const auto& [start, count, ring, expected] : cases)
    {
        const auto span = ringSpan (start, count, ring);
        EXPECT_EQ (span.start, expected.start) << start << "+" << count;
        EXPECT_EQ (span.firstLength, expected.firstLength) << start << "+" << count;
        EXPECT_EQ (span.wrappedLength, expected.wrappedLength) << start << "+" << count;
    }
}

TEST (TakeSpan, KeepsAllOfATakeTheRingStillHolds)
{
    struct Case
    {
        std::int64_t start, end, written;
        int ring;
        TakeSpan expected;
    };

    // Every row fits one rule. The end is the lesser of end and written. The start is the later of
    // start and written minus ring, but never past that end. For example, 10..310,000 written to
    // 310,010 in a ring of 100,000 keeps 210,010..310,000, and 0..500 written to 5000 in a ring of
    // 100 keeps 500..500.
    const Case cases[] = {
        { 5000, 5164, 5164, 100'000, { 5000, 5164 } },                // short take, nothing older overwritten
        { 1000, 9000, 20'000, 100'000, { 1000, 9000 } },              // ended before the newest block
        { 0, 100'000, 100'000, 100'000, { 0, 100'000 } },             // exactly one ring
        { 0, 150'000, 150'000, 100'000, { 50'000, 150'000 } },        // longer than the ring: all the ring holds
        { 10, 310'000, 310'010, 100'000, { 210'010, 310'000 } },      // three rings, with a block after its end
        { 2'000'000, 2'000'050, 2'000'050, 100, { 2'000'000, 2'000'050 } }, // far into a long recording
        { 40, 40, 40, 100, { 40, 40 } },                              // empty
        { 0, 500, 5000, 100, { 500, 500 } },                          // overwritten whole: nothing held
        { 1000, 9000, 6000, 100'000, { 1000, 6000 } },                // not all written yet: up to the writing
        { 7000, 9000, 6000, 100'000, { 6000, 6000 } },                // none of it written yet
    };

    for (const auto& c : cases)
    {
        const auto span = heldTakeSpan (c.start, c.end, c.written, c.ring);
        EXPECT_EQ (span.start, c.expected.start) << c.start << ".." << c.end << " written " << c.written;
        EXPECT_EQ (span.end, c.expected.end) << c.start << ".." << c.end << " written " << c.written;
    }
}

TEST (FindLoudRange, FindsTheFirstAndLastLoudSampleOnAnyChannel)
{
    struct Case
    {
        const char* name;
        int size;
        std::vector<std::pair<int, int>> loud; // (channel, index) set to 0.5
        int first, last;
    };

    // The first and last indices are -1 when nothing is loud. The rows cover both channels, the
    // block's two ends and a block of one sample.
    const Case cases[] = {
        { "silence", 200, {}, -1, -1 },
        { "one sample", 200, { { 0, 77 } }, 77, 77 },
        { "left then right", 300, { { 0, 5 }, { 1, 250 } }, 5, 250 },
        { "edges", 129, { { 1, 0 }, { 0, 128 } }, 0, 128 },
        { "inside one chunk", 64, { { 1, 10 }, { 1, 20 } }, 10, 20 },
        { "one-sample block", 1, { { 0, 0 } }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Both channels start at a magnitude of 1e-4, which the silence row shows is below
        // captureSoundThreshold. The right channel is negative, so sound is judged by magnitude.
        std::vector<float> left ((size_t) c.size, 1.0e-4f), right ((size_t) c.size, -1.0e-4f);

        for (auto [channel, index] : c.loud)
            (channel == 0 ? left : right)[(size_t) index] = channel == 0 ? 0.5f : -0.5f;

        const float* channels[] = { left.data(), right.data() };
        const auto range = findLoudRange (channels, 2, c.size, captureSoundThreshold);
        EXPECT_EQ (range.first, c.first) << c.name;
        EXPECT_EQ (range.last, c.last) << c.name;
    }
}

TEST (FindLoudRange, NaNIsNotSoundAndInfinityIs)
{
    // NaN samples never count as sound.
    std::vector<float> samples (100, std::numeric_limits<float>::quiet_NaN());
    const float* channels[] = { samples.data() };
    EXPECT_FALSE (findLoudRange (channels, 1, 100, captureSoundThreshold).hasSound());

    // Negative infinity does count as sound, so both ends land on index 40.
    samples[40] = -std::numeric_limits<float>::infinity();
    const auto range = findLoudRange (channels, 1, 100, captureSoundThreshold);
    EXPECT_EQ (range.first, 40);
    EXPECT_EQ (range.last, 40);
}
}
