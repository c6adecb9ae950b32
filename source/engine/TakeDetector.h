// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "CaptureMath.h"
#include "RecentLog.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace quillomat
{

// Playback Capture's bookkeeping: which blocks are recorded while the view is frozen, and which
// span of the ring belongs to one take. A take runs from a transport start to its stop or,
// with the transport stopped, from the first loud sample to a tenth of a second of silence.
// When one completes the detector raises a stop event and holds the view (the capture freeze);
// a transport start raises a resume event.
//
// A take belongs to one recording of the ring (its generation). When the ring is sized or
// cleared, the take state of the earlier recording is dropped at the next block, and a
// completed take of an earlier recording is never handed out, so no event points into audio
// that is gone.
//
// Threads: the take state belongs to the audio thread. The message thread reads and consumes
// the events with single atomic exchanges, switches capture and the freezes, and asks for a
// reset, which the audio thread carries out at its next block.
class TakeDetector
{
public:
    // The transport as one block saw it.
    struct Transport
    {
        bool captureOn = false; // Playback Capture is on for this block
        bool playing = false; // the host plays or records
        bool started = false; // ...and did not in the block before
        bool stopped = false; // it stopped since the block before
        std::optional<std::int64_t> timeline; // the block's first sample on the host's timeline, while playing
    };

    // A block just written to the ring.
    struct RecordedBlock
    {
        std::int64_t start = 0; // ring position of its first sample
        int numSamples = 0;
        int ringSize = 0;
        double sampleRate = 0.0;

        std::int64_t end() const noexcept { return start + numSamples; }
    };

    // A take as the history keeps it: ring positions (end exclusive) in its recording.
    struct RecentTake
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
        juce::uint32 generation = 0;
        juce::uint32 unused = 0; // pads the entry to whole 64-bit words for its log
    };

    static constexpr std::size_t historyLength = 16;

    // A completed take: ring positions, end exclusive, in the recording it belongs to. A take
    // longer than the ring starts at the oldest sample the ring held when it completed.
    struct CompletedTake
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
        juce::uint32 generation = 0;
    };

    //==============================================================================
    // The audio thread, once per block, in this order.

    // Carries out a reset asked for, then reads whether capture is on and the play head. A
    // transport start with capture on begins a take at blockStart (the ring position the block
    // will be written at) and raises the resume event. Without a play head or a position the
    // transport is as it was. The transport's timeline position is the play head's, while it
    // plays and gives one.
    Transport followTransport (juce::AudioPlayHead*, std::int64_t blockStart) noexcept;

    // Called for blocks that may write the ring: drops the take state of an earlier recording.
    // A take then running under a playing transport begins afresh at blockStart.
    void followRecording (juce::uint32 ringGeneration, const Transport&, std::int64_t blockStart) noexcept;

    // Whether a block is written to the ring: always while the view is live; while it is frozen,
    // only what Playback Capture records through the freeze.
    bool recordsBlock (const LoudRange& loud, const Transport&) const noexcept;

    // The bookkeeping after a recorded block, with capture on: starting, tracking and completing
    // takes.
    void noteRecordedBlock (const LoudRange& loud, const RecordedBlock&, const Transport&) noexcept;

    // The bookkeeping after a block the ring did not record (the view held), with capture on;
    // the block's numSamples is 0. A take the ring no longer records ends where its recording
    // did: a transport take at its stop, a sound take at once (its burst began before a take
    // held the view). It goes into the history with no event: the view stays as it is held, and
    // the next take can begin.
    void noteUnrecordedBlock (const RecordedBlock&, const Transport&) noexcept;

    //==============================================================================
    // The message thread.

    bool isEnabled() const noexcept { return enabled.load(); }
    void setEnabled (bool shouldBeEnabled);

    // Drops any take and pending events now (the take state itself at the next block).
    void reset();

    // Whether the window holds its view still; set only by the window's ViewHold (and by tests
    // of the engine alone), never on the audio thread.
    bool isFrozen() const noexcept { return frozen.load(); }
    void setFrozen (bool shouldBeFrozen);

    // The hold a completed take has on the ring, until the next transport start or until the
    // view is let go of (setFrozen (false)).
    bool isCaptureFreezeHeld() const noexcept { return captureFreeze.load(); }

    // The completed take that waits, if any.
    std::optional<CompletedTake> consumeCompletedTake();
    bool consumeResumeEvent() { return resumeEventPending.exchange (false); }

    // The last takes completed (at most historyLength), newest first, of any recording. Any
    // thread but the audio thread.
    std::vector<RecentTake> getRecentTakes() const { return history.newestFirst(); }

private:
    void startTransportTake (std::int64_t blockStart) noexcept;
    void completeTake (std::int64_t endPosition, const RecordedBlock&) noexcept;
    TakeSpan endTake (std::int64_t endPosition, const RecordedBlock&) noexcept;
    void dropTake() noexcept;
    void applyRequestedReset() noexcept;

    // Switched by the message thread, read once per block.
    std::atomic<bool> enabled { true };
    std::atomic<bool> frozen { false };
    std::atomic<bool> captureFreeze { false };
    std::atomic<bool> resetRequested { false };

    // Events for the message thread.
    std::atomic<bool> stopEventPending { false };
    std::atomic<bool> resumeEventPending { false };

    // The completed take, published as a sequence lock: the audio thread makes the count odd,
    // writes, makes it even; a reader that sees it change while it reads drops what it read
    // (the newer take's own event follows).
    std::atomic<juce::uint32> completedSequence { 0 };
    std::atomic<std::int64_t> completedStart { 0 };
    std::atomic<std::int64_t> completedEnd { 0 };
    std::atomic<juce::uint32> completedGeneration { 0 };

    RecentLog<RecentTake, historyLength> history;

    // The audio thread's own.
    bool wasPlaying = false;
    bool captureActive = false;
    bool startedBySound = false;
    juce::uint32 takeGeneration = 0;
    std::int64_t startPosition = 0; // ring positions
    std::int64_t lastSoundEnd = 0;
    int silenceSamples = 0;
};

} // namespace quillomat
