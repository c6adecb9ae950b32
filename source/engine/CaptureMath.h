// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The small pieces of arithmetic the capture engine and the window share: ring lengths,
// ring index wrapping, the loud-sample scan and the part of a take the ring still holds.
// Pure functions, safe on any thread, no allocation.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillomat
{

// A sample whose magnitude exceeds this counts as sound for Playback Capture.
inline constexpr float captureSoundThreshold = 1.5e-4f;

// With Playback Capture off, the recorded history starts at the first sample above this.
inline constexpr float leadingSilenceThreshold = 1.0e-6f;

// The largest ring we allocate per channel: ten minutes at 384 kHz. Absurd sample rates
// get a shorter history instead of an int overflow or a request for tens of gigabytes.
inline constexpr int maxRingSamples = 600 * 384000;

// Sample rate assumed when the host reports none that makes sense.
inline constexpr double fallbackSampleRate = 44100.0;

// Every ring length in seconds goes through here: clamp to 30..600, then snap to
// 120, 300 or 600 s. A NaN gives 600.
inline double snapBufferSeconds (double seconds) noexcept
{
    const double clamped = seconds < 30.0 ? 30.0 : std::min (seconds, 600.0);

    if (clamped < 210.0)
        return 120.0;

    if (clamped < 450.0)
        return 300.0;

    return 600.0;
}

// Ring capacity per channel for a rate and a length, truncated toward zero.
// Rates that are zero, negative or not finite give an empty ring.
inline int ringSamplesFor (double sampleRate, double seconds) noexcept
{
    if (! std::isfinite (sampleRate) || ! std::isfinite (seconds) || sampleRate <= 0.0 || seconds <= 0.0)
        return 0;

    const double samples = std::floor (sampleRate * seconds);
    return samples >= (double) maxRingSamples ? maxRingSamples : (int) samples;
}

// The rate used for timing inside a block: the host's when it is usable, else 44.1 kHz.
inline double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

// A tenth of a second of silence ends a take that sound started.
inline int silenceTimeoutSamples (double sampleRate) noexcept
{
    const double samples = std::floor (0.1 * usableSampleRate (sampleRate));
    return samples >= (double) maxRingSamples ? maxRingSamples : (int) samples;
}

// The ring index of index: its non-negative remainder modulo ringSize, also for indices many
// rings below zero; 0 without a ring. The one rule for wrapping around a ring, of samples or
// of columns.
inline int wrapIndex (std::int64_t index, int ringSize) noexcept
{
    if (ringSize <= 0)
        return 0;

    const auto r = index % ringSize;
    return (int) (r < 0 ? r + ringSize : r);
}

// Ring samples from index first to index last inclusive, going forward around the ring's end.
inline std::int64_t ringSpanLength (int first, int last, int ringSize) noexcept
{
    return last >= first ? (std::int64_t) last - first + 1 : (std::int64_t) (ringSize - first) + last + 1;
}

// count consecutive ring samples from start (count <= ringSize), as the stretch up to the
// ring's end and the part that wraps around to index 0.
struct RingSpan
{
    int start = 0;
    int firstLength = 0;
    int wrappedLength = 0;
};

inline RingSpan ringSpan (int start, int count, int ringSize) noexcept
{
    const int firstLength = std::min (count, ringSize - start);
    return { start, firstLength, count - firstLength };
}

// First and last sample index at which any channel's magnitude exceeds a threshold.
struct LoudRange
{
    int first = -1;
    int last = -1;

    bool hasSound() const noexcept { return first >= 0; }
};

namespace detail
{
    // Chunked so that silence, the common case while waiting for a take, costs a branch-free
    // count per chunk (which the compiler turns into vector compares) rather than a branch
    // per sample. NaN compares false, so it never counts as loud.
    inline constexpr int loudScanChunk = 64;

    inline bool chunkIsLoud (const float* const* channels, int numChannels, int start, int length, float threshold) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = channels[c] + start;
            int loudSamples = 0;

            for (int i = 0; i < length; ++i)
                loudSamples += std::abs (x[i]) > threshold ? 1 : 0;

            if (loudSamples > 0)
                return true;
        }

        return false;
    }

    inline bool sampleIsLoud (const float* const* channels, int numChannels, int index, float threshold) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            if (std::abs (channels[c][index]) > threshold)
                return true;

        return false;
    }

    // Sound is usually there from a block's first and last samples on, so a few samples are
    // looked at one by one before the chunked scan that silence needs.
    inline constexpr int quickCheckSamples = 4;

    inline int findFirstLoud (const float* const* channels, int numChannels, int begin, int end, float threshold) noexcept
    {
        const int quickEnd = std::min (end, begin + quickCheckSamples);

        for (int i = begin; i < quickEnd; ++i)
            if (sampleIsLoud (channels, numChannels, i, threshold))
                return i;

        for (int start = quickEnd; start < end; start += loudScanChunk)
        {
            const int length = std::min (loudScanChunk, end - start);

            if (chunkIsLoud (channels, numChannels, start, length, threshold))
                for (int i = start; i < start + length; ++i)
                    if (sampleIsLoud (channels, numChannels, i, threshold))
                        return i;
        }

        return -1;
    }

    inline int findLastLoud (const float* const* channels, int numChannels, int begin, int end, float threshold) noexcept
    {
        const int quickStart = std::max (begin, end - quickCheckSamples);

        for (int i = end - 1; i >= quickStart; --i)
            if (sampleIsLoud (channels, numChannels, i, threshold))
                return i;

        for (int stop = quickStart; stop > begin; stop -= loudScanChunk)
        {
            const int start = std::max (begin, stop - loudScanChunk);

            if (chunkIsLoud (channels, numChannels, start, stop - start, threshold))
                for (int i = stop - 1; i >= start; --i)
                    if (sampleIsLoud (channels, numChannels, i, threshold))
                        return i;
        }

        return -1;
    }
}

inline LoudRange findLoudRange (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept
{
    const int first = detail::findFirstLoud (channels, numChannels, 0, numSamples, threshold);

    if (first < 0)
        return {};

    return { first, detail::findLastLoud (channels, numChannels, first, numSamples, threshold) };
}

inline bool anySampleAbove (const float* const* channels, int numChannels, int numSamples, float threshold) noexcept
{
    return detail::findFirstLoud (channels, numChannels, 0, numSamples, threshold) >= 0;
}

// The part of a take, ring positions start..end (end exclusive), that a ring of ringSize
// samples written up to `written` still holds: a take whose oldest samples were overwritten
// (one longer than the ring, or recorded over since) starts at the oldest sample still there,
// and one not yet all written ends where the writing got to. Empty when none of it is held.
struct TakeSpan
{
    std::int64_t start = 0;
    std::int64_t end = 0;

    std::int64_t length() const noexcept { return end - start; }
};

inline TakeSpan heldTakeSpan (std::int64_t start, std::int64_t end, std::int64_t written, int ringSize) noexcept
{
    const auto heldEnd = std::min (end, written);
    const auto oldestHeld = std::min (heldEnd, std::max ((std::int64_t) 0, written - ringSize));
    return { std::clamp (start, oldestHeld, heldEnd), heldEnd };
}

} // namespace quillomat
