// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillomat
{

TakeDetector::Transport TakeDetector::followTransport (juce::AudioPlayHead* playHead, std::int64_t blockStart) noexcept
{
    // Read after the reset is carried out: a block that still sees capture on came before it
    // was switched off, and the reset that follows reaches the next block.
    applyRequestedReset();
    Transport transport;
    transport.captureOn = enabled.load();

    if (playHead == nullptr)
        return transport;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return transport;

    transport.playing = position->getIsPlaying() || position->getIsRecording();
    transport.started = transport.playing && ! wasPlaying;
    transport.stopped = ! transport.playing && wasPlaying;
    wasPlaying = transport.playing;

    if (transport.playing)
        if (const auto time = position->getTimeInSamples())
            transport.timeline = *time;

    if (transport.started && transport.captureOn)
    {
        captureFreeze.store (false);
        stopEventPending.store (false);
        startTransportTake (blockStart);
        resumeEventPending.store (true);
    }

    return transport;
}

void TakeDetector::followRecording (juce::uint32 ringGeneration, const Transport& transport, std::int64_t blockStart) noexcept
{
    if (ringGeneration == takeGeneration)
        return;

    takeGeneration = ringGeneration;
    dropTake();

    if (transport.captureOn && transport.playing)
        startTransportTake (blockStart);
}

bool TakeDetector::recordsBlock (const LoudRange& loud, const Transport& transport) const noexcept
{
    if (! frozen.load())
        return true;

    if (! transport.captureOn)
        return false;

    // A completed take holds the ring until the transport starts again.
    const bool heldByTake = captureFreeze.load();

    if (transport.playing || heldByTake)
        return ! heldByTake;

    return loud.hasSound() || startedBySound;
}

void TakeDetector::noteRecordedBlock (const LoudRange& loud, const RecordedBlock& block, const Transport& transport) noexcept
{
    if (loud.hasSound() && ! captureActive)
    {
        startPosition = block.start + loud.first;
        captureActive = true;
        silenceSamples = 0;
        startedBySound = ! transport.playing;
    }

    if (captureActive && loud.hasSound())
    {
        lastSoundEnd = block.start + loud.last + 1;
        silenceSamples = 0;
    }

    if (captureActive && startedBySound && ! loud.hasSound())
    {
        silenceSamples = (int) std::min ((std::int64_t) silenceSamples + block.numSamples, (std::int64_t) maxRingSamples);

        if (silenceSamples >= silenceTimeoutSamples (block.sampleRate))
        {
            completeTake (lastSoundEnd, block);
            startedBySound = false;
            silenceSamples = 0;
        }
    }

    if (transport.stopped && captureActive && ! startedBySound)
        completeTake (loud.hasSound() ? block.start + loud.last + 1 : block.end(), block);
}

void TakeDetector::noteUnrecordedBlock (const RecordedBlock& block, const Transport& transport) noexcept
{
    if (captureActive && startedBySound)
    {
        endTake (lastSoundEnd, block);
        startedBySound = false;
        silenceSamples = 0;
    }
    else if (captureActive && transport.stopped)
    {
        endTake (block.end(), block);
    }
}

// A transport start turns a sound take that is running into a transport take: from here on only
// the stop ends it, not a pause in the playing.
void TakeDetector::startTransportTake (std::int64_t blockStart) noexcept
{
    captureActive = true;
    startedBySound = false;
    silenceSamples = 0;
    startPosition = blockStart;
}

// Ends the take and keeps it in the history: the span the ring holds of it, if any.
TakeSpan TakeDetector::endTake (std::int64_t endPosition, const RecordedBlock& block) noexcept
{
    // Worked out here: by the time the window takes the event, the next take may have begun.
    const auto span = heldTakeSpan (startPosition, endPosition, block.end(), block.ringSize);
    captureActive = false;

    if (span.length() > 0)
        history.append ({ span.start, span.end, takeGeneration, 0 });

    return span;
}

void TakeDetector::completeTake (std::int64_t endPosition, const RecordedBlock& block) noexcept
{
    const auto span = endTake (endPosition, block);

    if (span.length() <= 0)
        return;

    const auto sequence = completedSequence.load (std::memory_order_relaxed);
    completedSequence.store (sequence + 1, std::memory_order_relaxed);
    completedStart.store (span.start, std::memory_order_release);
    completedEnd.store (span.end, std::memory_order_release);
    completedGeneration.store (takeGeneration, std::memory_order_release);
    completedSequence.store (sequence + 2, std::memory_order_release);

    // A transport start before the take is older than it: it must not let the take go.
    resumeEventPending.store (false);
    captureFreeze.store (true);
    stopEventPending.store (true, std::memory_order_release);
}

void TakeDetector::dropTake() noexcept
{
    captureActive = false;
    startedBySound = false;
    startPosition = 0;
    lastSoundEnd = 0;
    silenceSamples = 0;
}

//==============================================================================
void TakeDetector::setEnabled (bool shouldBeEnabled)
{
    enabled.store (shouldBeEnabled);

    if (! shouldBeEnabled)
        reset();
}

void TakeDetector::reset()
{
    // The window sees the events and the capture freeze gone at once; the take state belongs to
    // the audio thread, which clears it (and any event its current block raised meanwhile) at
    // the start of its next block.
    stopEventPending.store (false);
    resumeEventPending.store (false);
    captureFreeze.store (false);
    resetRequested.store (true);
}

void TakeDetector::applyRequestedReset() noexcept
{
    // Checked with a plain load first: the exchange is a locked instruction, and a reset is rare.
    if (! resetRequested.load (std::memory_order_relaxed) || ! resetRequested.exchange (false))
        return;

    stopEventPending.store (false);
    resumeEventPending.store (false);
    captureFreeze.store (false);
    dropTake();
}

void TakeDetector::setFrozen (bool shouldBeFrozen)
{
    frozen.store (shouldBeFrozen);

    if (! shouldBeFrozen)
        captureFreeze.store (false);
}

std::optional<TakeDetector::CompletedTake> TakeDetector::consumeCompletedTake()
{
    if (! stopEventPending.exchange (false, std::memory_order_acquire))
        return std::nullopt;

    const auto sequence = completedSequence.load (std::memory_order_acquire);
    CompletedTake take;
    take.start = completedStart.load (std::memory_order_acquire);
    take.end = completedEnd.load (std::memory_order_acquire);
    take.generation = completedGeneration.load (std::memory_order_acquire);

    if ((sequence & 1u) != 0 || completedSequence.load (std::memory_order_acquire) != sequence)
        return std::nullopt;

    return take;
}

} // namespace quillomat
