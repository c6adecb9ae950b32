// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "WaveformEnvelope.h"
#include "engine/CaptureMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillomat
{
namespace
{
// Scaling by 1/√2 keeps mid² + side² equal to l² + r²: for l = r = 0.5, mid is 0.707 and side is
// 0.
constexpr float halfPower = 0.70710677f;

// One sample in the "M" and "S" modes ("L+R" shows the left channel).
inline float midOf (float l, float r) noexcept { return (l + r) * halfPower; }
inline float sideOf (float l, float r) noexcept { return (l - r) * halfPower; }

// Sound as Playback Capture hears it, on either channel.
inline bool isLoud (float l, float r) noexcept
{
    // captureSoundThreshold comes from CaptureMath, so this view and Playback Capture share the
    // same threshold for loud.
    return std::abs (l) > captureSoundThreshold || std::abs (r) > captureSoundThreshold;
}

// Adds samples [first, first + count) to stats, the channel mode picked once per stretch.
template <typename SampleOf>
void accumulate (SampleStats& stats, int first, int count, SampleOf sampleOf) noexcept
{
    // Starting from the figures already in stats lets several calls add their stretches into the
    // same object.
    float peak = stats.peak;
    double sum = stats.sumOfSquares;

    for (int i = first; i < first + count; ++i)
    {
        const float x = sampleOf (i);
        peak = std::max (peak, std::abs (x));
        sum += (double) (x * x);
    }

    // A NaN never wins the comparison above; keep the column visibly broken instead.
    stats.peak = std::isnan (sum) ? sum : peak;
    stats.sumOfSquares = sum;
    stats.count += count;
}

void accumulateSamples (SampleStats& stats, StereoSource source, ChannelMode mode, int first, int count) noexcept
{
    const float* l = source.left;
    // For a mono source both pointers are the left channel, so side is always 0 and mid is the
    // left sample times √2.
    const float* r = source.right != nullptr ? source.right : source.left;

    switch (mode)
    {
        case ChannelMode::mid:  accumulate (stats, first, count, [l, r] (int i) { return midOf (l[i], r[i]); }); break;
        case ChannelMode::side: accumulate (stats, first, count, [l, r] (int i) { return sideOf (l[i], r[i]); }); break;
        // Every mode other than mid and side, stereo included, reads the left channel alone.
        default:              accumulate (stats, first, count, [l] (int i) { return l[i]; }); break;
    }
}

void merge (SampleStats& into, const SampleStats& other) noexcept
{
    // A NaN on either side survives: a NaN in other is taken directly, and std::max returns a NaN
    // first argument unchanged.
    into.peak = std::isnan (other.peak) ? other.peak : std::max (into.peak, other.peak);
    into.sumOfSquares += other.sumOfSquares;
    into.count += other.count;
}

// Samples [first, first + count) of a ring of totalSamples, taken around its end.
SampleStats statsAround (const EnvelopeSource& source, int first, int count) noexcept
{
    // The summary is used only when it covers a ring of the same length; otherwise every sample is
    // read.
    auto statsOf = [&source] (int start, int length)
    {
        if (source.summary != nullptr && source.summary->getTotalSamples() == source.totalSamples)
            return source.summary->stats (source.channels, source.channelMode, start, length);

        return statsOfSamples (source.channels, source.channelMode, start, length);
    };

    // This splits a stretch that wraps: with 1000 samples in the ring, first 950 and count 100
    // reads 950–999 and then 0–49. first must lie inside the ring.
    const int firstPart = std::min (count, source.totalSamples - first);
    auto stats = statsOf (first, firstPart);

    if (count > firstPart)
        merge (stats, statsOf (0, count - firstPart));

    return stats;
}
} // namespace

// A count of zero or less, or a source with no left channel, gives empty stats.
SampleStats statsOfSamples (StereoSource source, ChannelMode mode, int first, int count) noexcept
{
    SampleStats stats;

    if (count > 0 && source.left != nullptr)
        accumulateSamples (stats, source, mode, first, count);

    return stats;
}

//==============================================================================
void WaveformSummary::resetToSilence (int newTotalSamples)
{
    // The block count rounds up, so the last block may be partial; a negative length becomes 0,
    // leaving no blocks.
    totalSamples = std::max (0, newTotalSamples);
    const auto blocks = (size_t) ((totalSamples + blockSize - 1) / blockSize);

    for (int mode = 0; mode < numChannelModes; ++mode)
    {
        peaks[(size_t) mode].assign (blocks, 0.0f);
        squares[(size_t) mode].assign (blocks, 0.0);
    }

    loudRuns.assign (blocks, {});
}

void WaveformSummary::update (StereoSource source, int start, int count)
{
    if (totalSamples <= 0 || count <= 0 || source.left == nullptr)
        return;

    // The start is wrapped in 64-bit arithmetic, so a negative start also lands in range: -10 in a
    // ring of 1000 becomes 990.
    count = std::min (count, totalSamples);
    start = (int) (((std::int64_t) start % totalSamples + totalSamples) % totalSamples);

    const int numBlocks = (int) loudRuns.size();

    // A stretch within a block of the whole ring may start and end in one block; redo all.
    if (count > totalSamples - blockSize)
    {
        for (int block = 0; block < numBlocks; ++block)
            summariseBlock (source, block);

        return;
    }

    // This is the block that holds the stretch's last sample, after wrapping past the ring's end.
    const int lastBlock = (int) ((((std::int64_t) start + count - 1) % totalSamples) / blockSize);

    // The walk goes forward from the start's block and wraps around, so a stretch crossing the end
    // redoes the tail blocks and then the head blocks.
    for (int block = start / blockSize;; block = (block + 1) % numBlocks)
    {
        summariseBlock (source, block);

        if (block == lastBlock)
            break;
    }
}

// All three channel modes and the loud runs in one pass over the block, each sample worked
// out as statsOfSamples works it out, so the figures are the same.
void WaveformSummary::summariseBlock (StereoSource source, int block)
{
    const int first = block * blockSize;
    // Only the final block can be shorter than blockSize; end stops at the ring's length.
    const int end = first + std::min (blockSize, totalSamples - first);
    const float* l = source.left;
    const float* r = source.right != nullptr ? source.right : source.left;

    float peak[numChannelModes] {};
    double sum[numChannelModes] {};
    LoudRuns runs;
    int run = 0;
    bool inHead = true;

    for (int i = first; i < end; ++i)
    {
        // stats() uses (size_t) channelMode as an index into these tables, so this order of left,
        // mid, side must match the enum's order.
        const float x[numChannelModes] = { l[i], midOf (l[i], r[i]), sideOf (l[i], r[i]) };

        for (int mode = 0; mode < numChannelModes; ++mode)
        {
            peak[mode] = std::max (peak[mode], std::abs (x[mode]));
            sum[mode] += (double) (x[mode] * x[mode]);
        }

        // A block keeps three figures: head is the loud samples before the first quiet one, tail
        // the loud samples after the last quiet one, longest the longest run.
        if (isLoud (l[i], r[i]))
        {
            ++run;
            continue;
        }

        if (inHead)
            runs.head = (std::uint16_t) run;

        inHead = false;
        runs.longest = (std::uint16_t) std::max ((int) runs.longest, run);
        run = 0;
    }

    // In a block that is loud throughout, head, tail and longest all equal its length. For loud,
    // loud, quiet, loud, quiet, loud, loud, loud the figures are head 2, longest 3, tail 3.
    if (inHead)
        runs.head = (std::uint16_t) run;

    runs.tail = (std::uint16_t) run;
    runs.longest = (std::uint16_t) std::max ((int) runs.longest, run);
    loudRuns[(size_t) block] = runs;

    for (int mode = 0; mode < numChannelModes; ++mode)
    {
        peaks[(size_t) mode][(size_t) block] = std::isnan (sum[mode]) ? (float) sum[mode] : peak[mode];
        squares[(size_t) mode][(size_t) block] = sum[mode];
    }
}

// Returns the offset from first at which runLength loud samples in a row begin, or -1 when there
// are none; the stretch may wrap around the ring.
int WaveformSummary::findLoudRun (StereoSource source, int first, int count, int runLength) const noexcept
{
    if (totalSamples <= 0 || source.left == nullptr || runLength <= 0)
        return -1;

    const float* l = source.left;
    const float* r = source.right != nullptr ? source.right : source.left;
    count = std::min (count, totalSamples);
    int run = 0; // loud samples in a row up to the walk's position

    for (int offset = 0; offset < count;)
    {
        const int index = (int) (((std::int64_t) first + offset) % totalSamples);
        const int block = index / blockSize;
        const int blockEnd = std::min ((block + 1) * blockSize, totalSamples);
        const int length = std::min (count - offset, blockEnd - index);
        const auto& runs = loudRuns[(size_t) block];

        // A whole block in which no run reaches the length is passed over by its summary.
        if (index == block * blockSize && length == blockEnd - index && run + runs.head < runLength && runs.longest < runLength)
        {
            // A block loud throughout extends the carried run; any other block leaves only its
            // tail running into the next.
            run = runs.head == length ? run + length : runs.tail;
        }
        else
        {
            for (int i = 0; i < length; ++i)
            {
                run = isLoud (l[index + i], r[index + i]) ? run + 1 : 0;

                if (run == runLength)
                    return offset + i - (runLength - 1);
            }
        }

        offset += length;
    }

    return -1;
}

// Whole blocks are read from the tables and the ragged ends sample by sample; first and count are
// taken as they are, with no wrapping.
SampleStats WaveformSummary::stats (StereoSource source, ChannelMode channelMode, int first, int count) const noexcept
{
    // Short stretches are cheaper sample by sample than through their ragged block edges.
    const auto mode = (size_t) channelMode;

    if (count < 2 * blockSize || mode >= (size_t) numChannelModes)
        return statsOfSamples (source, channelMode, first, count);

    const int end = first + count;
    // With blockSize 256, first 100 and count 1000: 156 head samples up to 256, whole blocks 1–3
    // (768 samples), then 76 samples from 1024 to 1100.
    const int firstWhole = (first + blockSize - 1) / blockSize;
    const int endWhole = end / blockSize;

    auto result = statsOfSamples (source, channelMode, first, firstWhole * blockSize - first);

    SampleStats whole;
    whole.count = (endWhole - firstWhole) * blockSize;

    for (int block = firstWhole; block < endWhole; ++block)
    {
        const float blockPeak = peaks[mode][(size_t) block];
        whole.peak = std::isnan (blockPeak) ? blockPeak : std::max (whole.peak, blockPeak);
        whole.sumOfSquares += squares[mode][(size_t) block];
    }

    merge (result, whole);
    merge (result, statsOfSamples (source, channelMode, endWhole * blockSize, end - endWhole * blockSize));
    return result;
}

//==============================================================================
float columnAmplitude (float peak, float rms, int samplesPerColumn) noexcept
{
    // Narrow columns show the peak, and wider ones move toward the RMS, reaching it at 192 samples
    // per column: 96 gives a blend of 0.5, so peak 0.8 and RMS 0.4 show as 0.6.
    const float blend = std::min (1.0f, (float) samplesPerColumn / 192.0f);
    const float amplitude = peak + (rms - peak) * blend;

    // NaN or infinity in the audio: show the column at full scale rather than break the path.
    if (! std::isfinite (amplitude))
        return 1.0f;

    // Amplitudes below 0.00025 draw as a flat line.
    return amplitude < 0.00025f ? 0.0f : amplitude;
}

void buildEnvelopeColumns (const EnvelopeSource& source, int columns, std::vector<float>& top, std::vector<float>& bottom)
{
    columns = std::max (0, columns);
    top.resize ((size_t) columns);
    bottom.resize ((size_t) columns);
    buildEnvelopeColumns (source, columns, { 0, columns }, top.data(), bottom.data());
}

void buildEnvelopeColumns (const EnvelopeSource& source, int columns, juce::Range<int> range, float* top, float* bottom)
{
    const int total = source.totalSamples;
    const bool hasData = source.channels.left != nullptr && total > 0 && source.visibleSamples > 0;
    // Samples per column round up, at least 1: 1000 visible samples over 300 columns gives 4.
    // Guarding columns with max(1, …) avoids dividing by zero.
    const int spc = std::max (1, (int) (((std::int64_t) source.visibleSamples + columns - 1) / std::max (1, columns)));
    const std::int64_t start = hasData ? (((std::int64_t) source.viewStart % total) + total) % total : 0;
    const bool full = source.validSamples >= total;

    for (int j = range.getStart(); j < range.getEnd(); ++j)
    {
        float amplitude = 0.0f;

        if (hasData)
        {
            const int first = (int) ((start + (std::int64_t) j * spc) % total);
            // Before the ring is full, a column that starts at or beyond validSamples gets no
            // count and stays flat.
            const int count = full ? spc : std::min (spc, source.validSamples - first);

            if (count > 0)
            {
                const auto stats = statsAround (source, first, count);
                // count is positive here, so the division is well defined.
                const float rms = (float) std::sqrt (stats.sumOfSquares / (double) stats.count);
                amplitude = columnAmplitude (stats.peak, rms, spc);
            }
        }

        // Rows are a fraction of the height, 0.5 at the centre: an amplitude of 0.6 gives top 0.2
        // and bottom 0.8.
        top[j] = 0.5f - 0.5f * amplitude;
        bottom[j] = 0.5f + 0.5f * amplitude;
    }
}

void smoothColumns (const std::vector<float>& columns, std::vector<float>& scratch)
{
    scratch.resize (columns.size());
    smoothColumns (columns, { 0, (int) columns.size() }, scratch);
}

void smoothColumns (const std::vector<float>& columns, juce::Range<int> range, std::vector<float>& smoothed)
{
    const int n = (int) columns.size();
    // Indices are clamped, so the two columns at each end reuse the edge value; n must be
    // positive.
    auto at = [&columns, n] (int i) { return columns[(size_t) std::clamp (i, 0, n - 1)]; };

    for (int i = range.getStart(); i < range.getEnd(); ++i)
        smoothed[(size_t) i] = 0.1f * at (i - 2) + 0.2f * at (i - 1) + 0.4f * at (i) + 0.2f * at (i + 1) + 0.1f * at (i + 2);
}

} // namespace quillomat
