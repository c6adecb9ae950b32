// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "WaveformEnvelope.h"
#include "engine/BackgroundMemory.h"
#include "engine/CaptureRing.h"
#include "engine/HistoryFile.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quillomat
{

// The window's copy of the capture ring: what the picture is drawn from and what an export
// writes, so the two always agree. The samples lie at the ring's own indices. The copy follows
// the ring while the view is live and stands still while it is held; it keeps per-block
// summaries of its samples for the envelope and for finding where a take's sound begins.
//
// It knows which of its samples are certainly the recording's. What the ring recorded before
// the copy began (or while a tick was late) is filled in a stretch per tick, newest first; a
// sample the ring overwrote before it could be copied is lost to the copy, and silence there.
//
// Instead of the ring, it can show a history kept on disk: it takes the history's shape, and the
// history fill reads the file rather than the ring, a stretch per tick; what the file cannot
// give is silence and not held. The next catchUp() starts from the ring again (or from nothing,
// when the ring holds nothing).
//
// Message thread only. An export may read the samples from its own thread while the window
// leaves the copy as it is.
class RingMirror
{
public:
    // Samples copied per step: history on a tick, or new audio beyond what a tick brings.
    static constexpr int stretchSamples = 1 << 19;

    enum class Change
    {
        none,        // the ring is busy, or has nothing new
        newAudio,    // the copy took the ring's newest audio
        newRecording // the ring was sized or cleared: the copy started afresh
    };

    // Brings the copy up to the ring's newest audio.
    Change catchUp (const CaptureRing&);

    // Copies one stretch of the recording that the copy does not hold yet, newest first: the
    // positions it changed, or nothing when none changed.
    std::optional<juce::Range<std::int64_t>> fillHistory (const CaptureRing&);
    bool isFillingHistory() const noexcept { return haveFrom > historyFloor; }

    // Shows a kept history in place of the ring's recording, from its newest audio back. False
    // (and a copy that holds nothing) when there is no memory for it.
    bool showHistory (std::unique_ptr<history::Reader>);

    // The kept history shown, or none while the copy follows the ring.
    const history::Reader* getHistory() const noexcept { return history.get(); }

    int getTotalSamples() const noexcept { return totalSamples; }
    int getValidSamples() const noexcept { return validSamples; }
    int getNumChannels() const noexcept { return numChannels; }
    int getWritePosition() const noexcept { return writePosition; }
    // The ring position after the newest sample copied: it only grows within one recording.
    std::int64_t getCopiedUpTo() const noexcept { return copiedUpTo; }
    juce::uint32 getGeneration() const noexcept { return generation; }

    // The rate the copied recording was made at, whatever the host has prepared since; 0 when
    // unknown.
    double getSampleRate() const noexcept { return sampleRate; }

    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }
    StereoSource getChannels() const noexcept;
    const WaveformSummary& getSummary() const noexcept { return summary; }

    // Whether every one of count samples from ring index first on (around the ring's end) is
    // the recording's: copied, and not lost.
    bool holds (int first, int count) const noexcept;

    // The ring position of the sample at a ring index of the copy.
    std::int64_t positionOf (int index) const noexcept;

    // Where the first run of runLength loud samples starts in count samples from first: its
    // offset from first, or -1.
    int findLoudRun (int first, int count, int runLength) const noexcept;

private:
    void startAfresh (const CaptureRing::State&);
    bool takeShape (const CaptureRing::State&);
    std::optional<std::int64_t> copy (const CaptureRing&, std::int64_t from, std::int64_t to);
    std::int64_t readHistory (std::int64_t from, std::int64_t to);
    void silence (std::int64_t from, std::int64_t to);

    juce::AudioBuffer<float> samples;
    WaveformSummary summary;
    std::unique_ptr<history::Reader> history;
    juce::SharedResourcePointer<BackgroundMemory> memory;

    int totalSamples = 0;
    int validSamples = 0;
    int numChannels = 0;
    int writePosition = 0;
    juce::uint32 generation = 0;
    double sampleRate = 0.0;

    // In the ring's positions: the copy holds every sample from haveFrom up to copiedUpTo;
    // positions below historyFloor are out of reach (overwritten, or never recorded).
    std::int64_t copiedUpTo = 0;
    std::int64_t haveFrom = 0;
    std::int64_t historyFloor = 0;
};

} // namespace quillomat
