// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ui/WaveformEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace quillomat;

namespace
{
// A two-channel stretch of audio the envelope reads as if it were the window's mirror.
struct Mirror
{
    // Both channels start as silence, length samples each; the vectors are never resized
    // afterwards, so the pointers handed out by source() stay valid for the Mirror's life.
    explicit Mirror (int length) : left ((size_t) length, 0.0f), right ((size_t) length, 0.0f) {}

    // Hands out raw pointers into the two vectors rather than copies, so a test that writes into
    // left or right after building a source is read by the next envelope or summary call.
    StereoSource source() const { return { left.data(), right.data() }; }
    int length() const { return (int) left.size(); }

    std::vector<float> left, right;
};

// A fixed seed makes every run see the same audio. The right channel is scaled to half so it
// differs from the left, which makes the stereo, mid and side modes give different numbers.
void fillRandom (Mirror& m, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int i = 0; i < m.length(); ++i)
    {
        m.left[(size_t) i] = dist (rng);
        m.right[(size_t) i] = dist (rng) * 0.5f;
    }
}

// A negative valid means the whole mirror counts as recorded. Channel mode and summary keep the
// EnvelopeSource defaults, so tests set them afterwards when they need them.
EnvelopeSource sourceFor (const Mirror& m, int visible, int start, int valid = -1)
{
    EnvelopeSource s;
    s.channels = m.source();
    s.totalSamples = m.length();
    s.validSamples = valid < 0 ? m.length() : valid;
    s.visibleSamples = visible;
    s.viewStart = start;
    return s;
}

TEST (Envelope, ColumnAmplitudeBlendsPeakIntoRmsAndFlattensSilence)
{
    struct Case
    {
        float peak, rms;
        int samplesPerColumn;
        float amplitude;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // The expected values fit a linear blend from peak toward RMS over the first 192 samples per
    // column. For example, 0.8 and 0.4 at 96 samples gives 0.8 - 0.4 * 96 / 192 = 0.6, and 1
    // sample gives 1 - 0.5 / 192.
    const Case cases[] = {
        { 1.0f, 1.0f, 1, 1.0f },                   // full-scale square wave, one sample per column
        { 1.0f, 0.5f, 1, 1.0f - 0.5f / 192.0f },   // a single sample shows nearly its peak
        { 1.0f, 0.70710677f, 192, 0.70710677f },   // from 192 samples per column on, the RMS
        { 1.0f, 0.70710677f, 5000, 0.70710677f },
        { 0.8f, 0.4f, 96, 0.6f },                  // halfway
        { 0.00024f, 0.0002f, 1, 0.0f },            // below the silence floor: flat
        { nan, nan, 10, 1.0f },                    // broken audio shows at full scale
        { inf, inf, 10, 1.0f },
    };

    // The streamed values name the failing case, because the array itself carries no labels.
    for (const auto& c : cases)
        EXPECT_NEAR (columnAmplitude (c.peak, c.rms, c.samplesPerColumn), c.amplitude, 1e-6f)
            << c.peak << " " << c.rms << " " << c.samplesPerColumn;
}

TEST (Envelope, KnownSignalsGiveTheirColumnHeights)
{
    constexpr int columns = 100;
    // The square has one sample per column. The sine and the quiet signal have 192 per column,
    // where the blend has reached pure RMS.
    Mirror square (columns), sine (192 * columns), quiet (192 * columns);

    for (int i = 0; i < columns; ++i)
        square.left[(size_t) i] = square.right[(size_t) i] = (i % 2 == 0) ? 1.0f : -1.0f;

    for (int i = 0; i < sine.length(); ++i)
    {
        // The step is 2π/128, so each 192-sample column spans one and a half cycles; its RMS lands
        // close to 1/√2, and the 0.002 tolerance absorbs the discrete sampling.
        sine.left[(size_t) i] = sine.right[(size_t) i] = std::sin ((float) i * 0.049087385f); // 128 samples per cycle
        quiet.left[(size_t) i] = 0.0002f;
    }

    std::vector<float> top, bottom;

    // top and bottom run from 0 to 1 with silence at 0.5, so a full-scale column spans the whole
    // height, from top 0 to bottom 1.
    buildEnvelopeColumns (sourceFor (square, columns, 0), columns, top, bottom);
    for (int j = 0; j < columns; ++j)
    {
        EXPECT_FLOAT_EQ (top[(size_t) j], 0.0f);
        EXPECT_FLOAT_EQ (bottom[(size_t) j], 1.0f);
    }

    buildEnvelopeColumns (sourceFor (sine, sine.length(), 0), columns, top, bottom);
    for (int j = 0; j < columns; ++j)
        EXPECT_NEAR (bottom[(size_t) j] - top[(size_t) j], 0.70710677f, 0.002f) << j;

    // A constant 0.0002 is under the silence floor, so every column collapses onto the midline.
    buildEnvelopeColumns (sourceFor (quiet, quiet.length(), 0), columns, top, bottom);
    for (int j = 0; j < columns; ++j)
        EXPECT_EQ (top[(size_t) j], 0.5f);
}

TEST (Envelope, ChannelModesAndOneChannel)
{
    Mirror same (400);
    for (int i = 0; i < same.length(); ++i)
        same.left[(size_t) i] = same.right[(size_t) i] = (i % 2 == 0) ? 0.5f : -0.5f;

    // The source is taken by value, so each call sets its own mode. Column 1 of 4 covers samples
    // 100 to 199, well inside the data.
    auto heightIn = [] (EnvelopeSource s, ChannelMode mode)
    {
        std::vector<float> top, bottom;
        s.channelMode = mode;
        buildEnvelopeColumns (s, 4, top, bottom);
        return bottom[1] - top[1];
    };

    // A ±0.5 square on both channels gives height 0.5 in stereo. Mid shows it √2 times taller, and
    // side is zero because left equals right.
    const auto stereo = heightIn (sourceFor (same, 400, 0), ChannelMode::stereo);
    EXPECT_NEAR (stereo, 0.5f, 1e-6f);
    EXPECT_NEAR (heightIn (sourceFor (same, 400, 0), ChannelMode::mid), stereo * 1.4142135f, 1e-5f);
    EXPECT_EQ (heightIn (sourceFor (same, 400, 0), ChannelMode::side), 0.0f);

    // With one channel, "M" is 1.414 times it and "S" is silent.
    auto mono = sourceFor (same, 400, 0);
    // A null right pointer is how a one-channel source is expressed.
    mono.channels.right = nullptr;
    EXPECT_NEAR (heightIn (mono, ChannelMode::mid), stereo * 1.4142135f, 1e-5f);
    EXPECT_EQ (heightIn (mono, ChannelMode::side), 0.0f);
}

TEST (Envelope, UnrecordedColumnsOfAFillingRingAreFlat)
{
    Mirror m (1000);
    for (int i = 0; i < m.length(); ++i)
        m.left[(size_t) i] = 1.0f;

    std::vector<float> top, bottom;
    // With 100 samples per column and 300 valid, columns 0 to 2 show full height and columns 3 to
    // 9 stay flat, even though the mirror holds ones past sample 300.
    buildEnvelopeColumns (sourceFor (m, 1000, 0, 300), 10, top, bottom); // 100 samples per column, 300 recorded

    for (int j = 0; j < 10; ++j)
        EXPECT_EQ (top[(size_t) j], j < 3 ? 0.0f : 0.5f) << j;

    // A column that straddles the recorded end reads only its recorded samples.
    buildEnvelopeColumns (sourceFor (m, 1000, 0, 250), 10, top, bottom);
    // Column 2 covers samples 200 to 299, but only 200 to 249 are read. They are all 1.0, so the
    // column still reaches full height.
    EXPECT_EQ (top[2], 0.0f);
    EXPECT_EQ (top[3], 0.5f);
}

TEST (Envelope, ColumnsRunAcrossTheRingsEnd)
{
    Mirror m (1000);
    m.left[999] = 0.9f; // the last ring sample
    m.left[0] = 0.4f;   // the first

    std::vector<float> top, bottom;
    // Column 0 reads samples 998 and 999, and column 1 wraps to samples 0 and 1. A single nonzero
    // sample out of two gives an RMS of its value divided by √2.
    buildEnvelopeColumns (sourceFor (m, 10, 998, 1000), 5, top, bottom); // 2 samples per column from 998

    EXPECT_NEAR (top[0], 0.5f - 0.5f * columnAmplitude (0.9f, 0.9f / std::sqrt (2.0f), 2), 1e-6f); // 998, 999
    EXPECT_NEAR (top[1], 0.5f - 0.5f * columnAmplitude (0.4f, 0.4f / std::sqrt (2.0f), 2), 1e-6f); // 0, 1
    // Column 2 reads samples 2 and 3, which are both silent.
    EXPECT_EQ (top[2], 0.5f);
}

TEST (Envelope, SmoothingSpreadsAColumnFiveWideAndHoldsTheEdges)
{
    std::vector<float> impulse (9, 0.0f), scratch;
    impulse[4] = 1.0f;
    // The result goes into scratch and the input is left as it was. The expected kernel 0.1, 0.2,
    // 0.4, 0.2, 0.1 sums to 1.
    smoothColumns (impulse, scratch);

    const float expected[] = { 0.0f, 0.0f, 0.1f, 0.2f, 0.4f, 0.2f, 0.1f, 0.0f, 0.0f };
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ (scratch[i], expected[i]) << i;

    // At the edges the outermost column stands in for the ones beyond it.
    std::vector<float> edge { 1.0f, 0.0f, 0.0f, 0.0f };
    // Column 0 gets 0.4 + 0.2 + 0.1, because both missing left neighbours take column 0's value,
    // giving 0.7. Column 1 gets 0.2 + 0.1 = 0.3, and column 2 gets 0.1.
    smoothColumns (edge, scratch);
    EXPECT_FLOAT_EQ (scratch[0], 0.7f);
    EXPECT_FLOAT_EQ (scratch[1], 0.3f);
    EXPECT_FLOAT_EQ (scratch[2], 0.1f);
}

// The block summary must give what reading every sample gives, for any stretch.
TEST (Envelope, SummaryMatchesReadingEverySample)
{
    // The extra 77 samples leave the last block only partly filled.
    Mirror m (10 * WaveformSummary::blockSize + 77); // a ragged last block
    fillRandom (m, 1);
    // A value of 3.0 lies outside the random range, so only a summary that keeps each block's true
    // peak will report it.
    m.left[1234] = 3.0f; // a lone peak inside a whole block

    WaveformSummary summary;
    summary.resetToSilence (m.length());
    summary.update (m.source(), 0, m.length());

    std::mt19937 rng (7);
    for (int trial = 0; trial < 500; ++trial)
    {
        // count runs from 1 up to what remains before the end, so these stretches never wrap.
        const int first = std::uniform_int_distribution<int> (0, m.length() - 1) (rng);
        const int count = std::uniform_int_distribution<int> (1, m.length() - first) (rng);
        const auto mode = (ChannelMode) (trial % numChannelModes);

        const auto expected = statsOfSamples (m.source(), mode, first, count);
        const auto got = summary.stats (m.source(), mode, first, count);

        // The peak must match exactly. The sums are compared with a relative tolerance because
        // block-wise addition happens in a different order.
        ASSERT_EQ (got.count, expected.count);
        ASSERT_EQ (got.peak, expected.peak) << first << "+" << count << " mode " << (int) mode;
        ASSERT_NEAR (got.sumOfSquares, expected.sumOfSquares, 1e-9 * expected.sumOfSquares + 1e-12);
    }
}

// The window refreshes its mirror a stretch at a time, also across the ring's end; the
// summary follows each stretch, and whole rebuilds come out as the sample-by-sample rule.
TEST (Envelope, SummaryFollowsStretchesWrittenAroundTheRing)
{
    Mirror m (20000);
    WaveformSummary summary;
    summary.resetToSilence (m.length());

    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    int position = 0;

    for (int poll = 0; poll < 40; ++poll)
    {
        // Stretches of up to 4096 samples from a wrapping position mean some writes cross the end
        // of the mirror, and the summary must follow those as well.
        const int stretch = std::uniform_int_distribution<int> (1, 4096) (rng);

        for (int k = 0; k < stretch; ++k)
        {
            const auto i = (size_t) ((position + k) % m.length());
            m.left[i] = noise (rng);
            m.right[i] = noise (rng);
        }

        summary.update (m.source(), position, stretch);
        position = (position + stretch) % m.length();
    }

    for (int mode = 0; mode < numChannelModes; ++mode)
    {
        // The view starts at the final write position and covers the whole mirror in 13 uneven
        // columns, once through the summary and once without it.
        auto withSummary = sourceFor (m, m.length(), position);
        withSummary.channelMode = (ChannelMode) mode;
        withSummary.summary = &summary;
        auto direct = withSummary;
        direct.summary = nullptr;

        std::vector<float> top, bottom, directTop, directBottom;
        buildEnvelopeColumns (withSummary, 13, top, bottom);
        buildEnvelopeColumns (direct, 13, directTop, directBottom);

        // Only the top edges are compared here.
        for (size_t j = 0; j < top.size(); ++j)
            EXPECT_NEAR (top[j], directTop[j], 1e-6f) << "mode " << mode << " column " << j;
    }
}

TEST (Envelope, NoDataOrNoColumnsIsSafe)
{
    std::vector<float> top { 1.0f }, bottom { 1.0f };
    // A default source has no data. The columns come out flat at 0.5, and the vectors are resized
    // to the column count.
    buildEnvelopeColumns (EnvelopeSource {}, 3, top, bottom);
    EXPECT_EQ (top, std::vector<float> (3, 0.5f));

    buildEnvelopeColumns (EnvelopeSource {}, 0, top, bottom);
    EXPECT_TRUE (top.empty());

    WaveformSummary summary;
    // A summary that was never reset holds no samples, and an update leaves it that way.
    summary.update ({}, 0, 100); // nothing to follow yet
    EXPECT_EQ (summary.getTotalSamples(), 0);
}

// Where the first run of loud samples starts, found by walking every sample: the rule the
// summary's search must give.
int walkForLoudRun (const Mirror& m, int first, int count, int runLength)
{
    // A sample counts as loud when either channel exceeds 1.5e-4. Because abs(NaN) > x is false,
    // NaN counts as quiet and breaks a run.
    int run = 0;

    for (int k = 0; k < count; ++k)
    {
        const auto i = (size_t) ((first + k) % m.length());
        run = (std::abs (m.left[i]) > 1.5e-4f || std::abs (m.right[i]) > 1.5e-4f) ? run + 1 : 0;

        // Returns where the run starts, as an offset from first. For example, with a run length of
        // 8, reaching 8 at k = 1007 gives 1000.
        if (run == runLength)
            return k - (runLength - 1);
    }

    return -1;
}

TEST (Envelope, TheFirstLoudRunIsFoundAsAWalkOverEverySampleFindsIt)
{
    constexpr int block = WaveformSummary::blockSize;

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> loud; // [from, to) on the left channel
        int first, count, expected;
    };

    // In the wrap case, samples 4090 to 4095 and 0 to 9 form one loud run, found at offset 90 from
    // first = 4000. The run that began at 990 counts only from first, so it is found at offset 0.
    const Case cases[] = {
        { "silence", {}, 0, 4000, -1 },
        { "inside one block", { { 1000, 1008 } }, 0, 4000, 1000 },
        { "across a block edge", { { 3 * block - 3, 3 * block + 5 } }, 0, 4000, 3 * block - 3 },
        { "seven are not enough", { { 100, 107 }, { 2000, 2100 } }, 0, 4000, 2000 },
        { "a whole loud block", { { 4 * block, 6 * block } }, 0, 4000, 4 * block },
        { "a run that began before the start does not count", { { 990, 1100 } }, 1000, 3000, 0 },
        { "across the ring's end", { { 4090, 4096 }, { 0, 10 } }, 4000, 200, 90 },
        { "not reached within the count", { { 3000, 3100 } }, 0, 2000, -1 },
    };

    for (const auto& c : cases)
    {
        Mirror m (4096);

        for (auto [from, to] : c.loud)
            for (int i = from; i < to; ++i)
                m.left[(size_t) i] = 0.5f;

        WaveformSummary summary;
        summary.resetToSilence (m.length());
        summary.update (m.source(), 0, m.length());

        // Checking the walk against the expected values first shows that the reference rule itself
        // matches the cases.
        EXPECT_EQ (walkForLoudRun (m, c.first, c.count, 8), c.expected) << c.name << " (the walk itself)";
        EXPECT_EQ (summary.findLoudRun (m.source(), c.first, c.count, 8), c.expected) << c.name;
    }
}

TEST (Envelope, TheLoudRunSearchAgreesWithTheWalkOnRandomSparseSound)
{
    std::mt19937 rng (5);
    // The 33 extra samples leave a ragged final block.
    Mirror m (50 * WaveformSummary::blockSize + 33);

    for (int trial = 0; trial < 200; ++trial)
    {
        // Sparse bursts of 1 to 12 loud samples, on either channel, some of them NaN.
        std::fill (m.left.begin(), m.left.end(), 0.0f);
        std::fill (m.right.begin(), m.right.end(), 0.0f);

        for (int bursts = std::uniform_int_distribution<int> (0, 30) (rng); bursts > 0; --bursts)
        {
            const int at = std::uniform_int_distribution<int> (0, m.length() - 1) (rng);
            const int length = std::uniform_int_distribution<int> (1, 12) (rng);
            auto& channel = (rng() % 2) != 0 ? m.left : m.right;

            // Bursts are clipped at the end of the mirror. About one loud sample in twenty is NaN,
            // which the walk treats as quiet, so the search must treat it the same way.
            for (int i = at; i < std::min (m.length(), at + length); ++i)
                channel[(size_t) i] = rng() % 20 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.01f;
        }

        WaveformSummary summary;
        summary.resetToSilence (m.length());
        summary.update (m.source(), 0, m.length());

        const int first = std::uniform_int_distribution<int> (0, m.length() - 1) (rng);
        // count may reach the full length from any start, so many searches wrap past the end of
        // the mirror.
        const int count = std::uniform_int_distribution<int> (1, m.length()) (rng);
        ASSERT_EQ (summary.findLoudRun (m.source(), first, count, 8), walkForLoudRun (m, first, count, 8))
            << "trial " << trial << ", " << first << "+" << count;
    }
}
}
