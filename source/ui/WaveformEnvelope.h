// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The waveform's envelope: per pixel column, how loud the ring samples it covers are, in
// the chosen channel mode, and the light smoothing across columns. Pure logic over the
// window's mirror of the ring, so it is testable without a window.
//
// A column over a long window covers tens of thousands of samples. Reading each of them on
// every rebuild would not fit in a frame at the longest rings, so the mirror also keeps a
// summary per block of samples (the peak and the sum of squares in each channel mode). A
// column then reads whole blocks from the summary and only its ragged ends sample by sample,
// and comes out as the sample-by-sample rule gives it, up to the order of the additions.
// The summary also keeps each block's runs of loud samples, so that finding where a take's
// sound begins skips whole quiet blocks.

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quillomat
{

// What the window shows of the two channels: "L+R" (the left channel), "M" or "S".
enum class ChannelMode
{
    stereo,
    mid,
    side
};

inline constexpr int numChannelModes = 3;

// Loudness figures of a stretch of samples in one channel mode.
struct SampleStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    int count = 0;
};

// The two channels the envelope reads; right is left again for a one-channel mirror.
struct StereoSource
{
    const float* left = nullptr;
    const float* right = nullptr;
};

// The stats of samples [first, first + count) of a source, one by one.
SampleStats statsOfSamples (StereoSource source, ChannelMode, int first, int count) noexcept;

// Per-block peaks and sums of squares of a mirror, in every channel mode.
class WaveformSummary
{
public:
    static constexpr int blockSize = 256;

    // Starts over for a mirror of this length whose samples are all zero.
    void resetToSilence (int totalSamples);

    // Brings the summary up to date after the mirror's samples [start, start + count),
    // taken around the ring's end, changed.
    void update (StereoSource source, int start, int count);

    int getTotalSamples() const noexcept { return totalSamples; }

    // The stats of samples [first, first + count) of the mirror, which must lie inside it:
    // whole blocks from the summary, the ends sample by sample.
    SampleStats stats (StereoSource source, ChannelMode, int first, int count) const noexcept;

    // Where the first run of at least runLength loud samples (either channel above the sound
    // level of Playback Capture) starts in the count samples from first, taken around the
    // mirror's end: its offset from first, or -1. Runs that began before first do not count.
    int findLoudRun (StereoSource source, int first, int count, int runLength) const noexcept;

private:
    // The runs of loud samples in one block: from its start, up to its end, and the longest.
    struct LoudRuns
    {
        std::uint16_t head = 0, tail = 0, longest = 0;
    };

    void summariseBlock (StereoSource source, int block);

    int totalSamples = 0;
    std::array<std::vector<float>, numChannelModes> peaks;
    std::array<std::vector<double>, numChannelModes> squares;
    std::vector<LoudRuns> loudRuns;
};

// What one envelope rebuild reads.
struct EnvelopeSource
{
    StereoSource channels;
    int totalSamples = 0;   // ring length
    int validSamples = 0;   // recorded samples; below the ring length only indices under it count
    int visibleSamples = 0; // the window across the columns
    int viewStart = 0;      // ring index at the left edge
    ChannelMode channelMode = ChannelMode::stereo;
    const WaveformSummary* summary = nullptr; // used when it matches the ring length
    std::int64_t recordedUpTo = 0;            // ring position after the newest sample; grows within a recording
};

// The column amplitude from its peak and RMS: near the peak for a column of a few samples,
// the RMS from 192 samples per column on; silence under 0.00025 is flat.
float columnAmplitude (float peak, float rms, int samplesPerColumn) noexcept;

// Fills top and bottom (resized to columns) with each column's envelope as fractions of the
// plot height: 0.5 -/+ half the column amplitude, 0.5 for a column with nothing recorded.
void buildEnvelopeColumns (const EnvelopeSource& source, int columns,
                           std::vector<float>& top, std::vector<float>& bottom);

// The same for the columns in range only, into arrays of at least columns entries.
void buildEnvelopeColumns (const EnvelopeSource& source, int columns, juce::Range<int> range, float* top, float* bottom);

// The 0.1 / 0.2 / 0.4 / 0.2 / 0.1 smoothing across columns, edges held, into scratch (resized
// to match); the caller swaps the two. Needs more than two columns.
void smoothColumns (const std::vector<float>& columns, std::vector<float>& scratch);

// The same smoothing of the columns in range only, into smoothed (as long as columns).
void smoothColumns (const std::vector<float>& columns, juce::Range<int> range, std::vector<float>& smoothed);

} // namespace quillomat
