// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "CaptureRing.h"
#include "HistoryRecorder.h"
#include "Settings.h"
#include "TakeDetector.h"
#include "TimelineLog.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace quillomat
{

// The capture engine: what the plug-in records and decides without a window or a host. It
// wires five parts together, each the one owner of its state:
//  - CaptureRing: the recording, its sizing and its copies for the window;
//  - TakeDetector: the transport, the takes and their events, the holds and the recent takes;
//  - TimelineLog: where the recording lies on the host's timeline;
//  - Settings: the settings, the project state and the preferences file;
//  - HistoryRecorder: the recording kept on disk as well, by the process's writer thread.
//
// Threads: record() runs on the audio thread and never locks, allocates or waits. Everything
// else runs on the message thread, except what a host may call from a thread of its own
// (prepare and the state). The hand-overs are those of the four parts; the sizing of the ring
// (rate times length) is decided under sizingMutex, never on the audio thread.
//
// Memory: the ring is allocated when the host prepares, not before. When the chosen length does
// not fit in memory, the longest shorter one that does is kept, and isRingCutShort() says so.
class CaptureEngine
{
public:
    // Its history is kept in the given folder (by default the user's, where one process's
    // instances and the next's find each other's).
    explicit CaptureEngine (const juce::PropertiesFile::Options& preferences,
                            const juce::File& historyFolder = history::defaultFolder());

    //==============================================================================
    // The audio thread.

    // Records one block (or passes it by while the view is held) and follows the transport and
    // the takes; the transport as the block saw it.
    TakeDetector::Transport record (const float* const* audio, int numChannels, int numSamples,
                                    juce::AudioPlayHead*, double sampleRate) noexcept;

    //==============================================================================
    // The ring: the message thread or a host's thread.

    // Sizes the ring for a rate the host prepared (and starts a new recording).
    void prepare (double sampleRate);

    // Chooses a length (snapped to 2, 5 or 10 minutes); a prepared ring takes it at once.
    void setBufferLengthSeconds (double seconds);

    // Starts a new, empty recording in the ring as it is.
    void clear();

    // The length the ring holds: the chosen one, or the longest shorter one that memory allowed
    // (0 before the host prepares, or when not even two minutes could be had).
    double getRingSeconds() const noexcept { return ringSeconds.load(); }

    // The chosen length did not fit in memory at the last sizing.
    bool isRingCutShort() const noexcept { return ringCutShort.load(); }

    const CaptureRing& getRing() const noexcept { return ring; }

    //==============================================================================
    // Playback Capture: the message thread.

    TakeDetector& getTakes() noexcept { return takes; }
    const TakeDetector& getTakes() const noexcept { return takes; }

    // A completed take of the ring's current recording, if one waits: ring positions, end
    // exclusive. A take of a recording since cleared or resized points at audio that is gone.
    std::optional<TakeDetector::CompletedTake> consumeCompletedTake();

    // The host timeline's sample for a ring position of a recording, when it was recorded while
    // the transport played.
    std::optional<std::int64_t> getTimelinePosition (juce::uint32 generation, std::int64_t position) const
    {
        return timeline.timelineAt (generation, position);
    }

    //==============================================================================
    HistoryRecorder& getHistory() noexcept { return history; }
    const HistoryRecorder& getHistory() const noexcept { return history; }

    //==============================================================================
    Settings& getSettings() noexcept { return settings; }
    const Settings& getSettings() const noexcept { return settings; }

    // Restores a project state; a length it chose takes effect at once. False, changing
    // nothing, for a state that is not the plug-in's own.
    bool restoreState (const void* data, int sizeInBytes);

private:
    void applyChosenLength();
    void resizeRing();

    Settings settings;
    CaptureRing ring;
    TakeDetector takes;
    TimelineLog timeline;
    HistoryRecorder history; // after what it reads: it goes first, writing what is left

    // The ring is sized when the host prepares, for the prepared rate and the chosen length.
    std::mutex sizingMutex;
    double preparedSampleRate = 0.0; // guarded by sizingMutex
    double sizedForSeconds = 0.0;    // the chosen length at the last sizing; guarded by sizingMutex
    std::atomic<double> ringSeconds { 0.0 };
    std::atomic<bool> ringCutShort { false };

    JUCE_DECLARE_NON_COPYABLE (CaptureEngine)
};

} // namespace quillomat
