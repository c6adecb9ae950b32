// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "RingMirror.h"
#include "engine/CaptureMath.h"

#include <new>

namespace quillomat
{

RingMirror::Change RingMirror::catchUp (const CaptureRing& ring)
{
    const auto now = ring.getState();

    if (now.numSamples <= 0)
    {
        if (history == nullptr)
            return Change::none;

        startAfresh (now); // back from a kept history to a ring that holds nothing
        return Change::newRecording;
    }

    const bool afresh = history != nullptr || now.generation != generation || now.numSamples != totalSamples
                     || now.numChannels != numChannels;

    if (afresh)
        startAfresh (now);

    if (totalSamples <= 0)
        return Change::none; // no memory for the copy

    const auto newest = now.writtenSamples;
    const auto oldestInRing = std::max ((std::int64_t) 0, newest - totalSamples);
    const auto from = std::max ({ copiedUpTo, newest - stretchSamples, oldestInRing });

    if (newest > from)
    {
        const auto intactFrom = copy (ring, from, newest);

        if (! intactFrom.has_value())
            return afresh ? Change::newRecording : Change::none;

        // The new stretch extends what was held; after a gap (a tick that came late on a fast
        // ring) the older audio is left to the history fill.
        haveFrom = from > copiedUpTo ? from : std::max (haveFrom, oldestInRing);
        historyFloor = std::max (historyFloor, oldestInRing);

        // Below a sample the ring overwrote while it was read, nothing older is left either.
        if (*intactFrom > from)
        {
            historyFloor = std::max (historyFloor, *intactFrom);
            haveFrom = std::max (haveFrom, *intactFrom);
        }
        copiedUpTo = newest;
    }
    else if (! afresh)
    {
        return Change::none;
    }

    validSamples = now.validSamples;
    writePosition = wrapIndex (copiedUpTo, totalSamples);
    return afresh ? Change::newRecording : Change::newAudio;
}

void RingMirror::startAfresh (const CaptureRing::State& now)
{
    history.reset();
    generation = now.generation;
    sampleRate = 0.0; // known once a copy of the recording is made
    validSamples = 0;
    copiedUpTo = haveFrom = historyFloor = std::max ((std::int64_t) 0, now.writtenSamples - now.numSamples);

    // New memory comes zeroed, and is touched only as the copy fills it. A buffer of the same
    // shape keeps the old recording's samples; nothing reads those where the new recording has
    // not reached (the picture reads recorded samples, an export held ones), except when the new
    // recording is already longer than one copy takes: the picture shows its older part before
    // the history fill reaches it, so then they are cleared. A buffer of another shape is given
    // back off the message thread.
    const bool sameShape = samples.getNumChannels() == now.numChannels && samples.getNumSamples() == now.numSamples;

    if (! sameShape)
        memory->release (samples);

    bool shaped = takeShape (now);

    if (! shaped)
    {
        // Refused while the old copy may still be held: once it is given back, asked again.
        memory->waitUntilReleased();
        shaped = takeShape (now);
    }

    if (! shaped)
    {
        // No room for the copy: the window shows nothing, and says why.
        memory->release (samples);
        summary = {};
        totalSamples = numChannels = 0;
    }
    else if (sameShape && now.writtenSamples > stretchSamples)
    {
        samples.clear();
    }

    writePosition = totalSamples > 0 ? wrapIndex (copiedUpTo, totalSamples) : 0;
}

// The copy's buffer and summary in the ring's shape: false when there is no memory for them.
bool RingMirror::takeShape (const CaptureRing::State& now)
{
    try
    {
        samples.setSize (now.numChannels, now.numSamples, false, true, true);
        summary.resetToSilence (now.numSamples);
    }
    catch (const std::bad_alloc&)
    {
        samples = juce::AudioBuffer<float>(); // a refused size leaves the buffer unusable
        return false;
    }

    totalSamples = now.numSamples;
    numChannels = now.numChannels;
    return true;
}

bool RingMirror::showHistory (std::unique_ptr<history::Reader> reader)
{
    const auto& header = reader->getHeader();
    CaptureRing::State shape;
    shape.numSamples = (int) header.ringSamples; // within the plug-in's longest ring, as read
    shape.numChannels = 2;
    shape.writtenSamples = header.endPosition;
    shape.generation = generation;
    startAfresh (shape);

    if (totalSamples <= 0)
        return false;

    history = std::move (reader);
    sampleRate = header.sampleRate;
    copiedUpTo = haveFrom = header.endPosition;
    historyFloor = std::max (header.firstPosition, header.endPosition - totalSamples);
    validSamples = (int) std::min<std::int64_t> (header.endPosition, totalSamples);
    writePosition = wrapIndex (copiedUpTo, totalSamples);
    silence (std::max ((std::int64_t) 0, copiedUpTo - totalSamples), historyFloor); // what the file lost
    return true;
}

std::optional<juce::Range<std::int64_t>> RingMirror::fillHistory (const CaptureRing& ring)
{
    if (! isFillingHistory() || totalSamples <= 0)
        return std::nullopt;

    const auto from = std::max (historyFloor, haveFrom - stretchSamples);
    const auto to = haveFrom;
    const auto intactFrom = history != nullptr ? std::optional (readHistory (from, to)) : copy (ring, from, to);

    if (! intactFrom.has_value())
        return std::nullopt;

    // Below a sample the ring overwrote while it was read (or the file could not give), nothing
    // older is left to fetch.
    if (*intactFrom > from)
        historyFloor = std::max (historyFloor, *intactFrom);

    haveFrom = std::max (historyFloor, *intactFrom);
    return juce::Range<std::int64_t> (from, to);
}

// Copies positions [from, to) and brings the summary along; what the ring overwrote while it
// was read is silenced. The position from which the copy is certainly the recording's, or
// nothing when the ring is busy or the recording is gone from it.
std::optional<std::int64_t> RingMirror::copy (const CaptureRing& ring, std::int64_t from, std::int64_t to)
{
    const auto done = ring.tryCopyPositions (generation, from, to, samples);

    if (done.result == CaptureRing::CopyResult::busy)
        return std::nullopt;

    if (done.result == CaptureRing::CopyResult::gone)
    {
        historyFloor = haveFrom; // nothing more of this recording can be fetched
        return std::nullopt;
    }

    sampleRate = done.sampleRate;

    silence (from, done.intactFrom);

    summary.update (getChannels(), wrapIndex (from, totalSamples), (int) (to - from));
    return done.intactFrom;
}

// Reads positions [from, to) of the kept history shown, newest first, a piece at a time: the
// position from which they were read. Where the file cannot give a piece (cut short since it was
// opened), the fill ends there: what is older is silenced, and not held.
std::int64_t RingMirror::readHistory (std::int64_t from, std::int64_t to)
{
    constexpr std::int64_t pieceFrames = 1 << 16;
    auto* left = samples.getWritePointer (0);
    auto* right = samples.getWritePointer (1);
    auto readFrom = to;

    while (readFrom > from)
    {
        const auto pieceStart = std::max (from, readFrom - pieceFrames);
        const auto span = ringSpan (wrapIndex (pieceStart, totalSamples), (int) (readFrom - pieceStart), totalSamples);

        if (! history->readFrames (pieceStart, span.firstLength, left + span.start, right + span.start)
            || ! history->readFrames (pieceStart + span.firstLength, span.wrappedLength, left, right))
        {
            silence (std::max ((std::int64_t) 0, copiedUpTo - totalSamples), readFrom);
            break;
        }

        readFrom = pieceStart;
    }

    if (readFrom < to)
        summary.update (getChannels(), wrapIndex (readFrom, totalSamples), (int) (to - readFrom));

    return readFrom;
}

// Silences positions [from, to) of the copy, at most one ring.
void RingMirror::silence (std::int64_t from, std::int64_t to)
{
    if (to <= from)
        return;

    const auto span = ringSpan (wrapIndex (from, totalSamples), (int) std::min<std::int64_t> (to - from, totalSamples), totalSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        samples.clear (c, span.start, span.firstLength);
        samples.clear (c, 0, span.wrappedLength);
    }
}

StereoSource RingMirror::getChannels() const noexcept
{
    if (numChannels <= 0)
        return {};

    return { samples.getReadPointer (0), samples.getReadPointer (numChannels >= 2 ? 1 : 0) };
}

// The ring position of the sample at a ring index: the newest lies just before the write
// position, the oldest at it.
std::int64_t RingMirror::positionOf (int index) const noexcept
{
    return copiedUpTo - totalSamples + wrapIndex ((std::int64_t) index - writePosition, totalSamples);
}

bool RingMirror::holds (int first, int count) const noexcept
{
    if (totalSamples <= 0 || count <= 0 || count > totalSamples || first < 0 || first >= totalSamples)
        return false;

    // Positions rise along the span unless it passes the write position, where the newest
    // sample is followed by the oldest.
    const int toWritePosition = wrapIndex ((std::int64_t) writePosition - first, totalSamples);
    const bool passesWritePosition = toWritePosition > 0 && toWritePosition < count;
    const auto oldest = passesWritePosition ? copiedUpTo - totalSamples : positionOf (first);
    return oldest >= haveFrom && oldest >= 0;
}

int RingMirror::findLoudRun (int first, int count, int runLength) const noexcept
{
    if (totalSamples <= 0 || first < 0 || first >= totalSamples)
        return -1;

    return summary.findLoudRun (getChannels(), first, count, runLength);
}

} // namespace quillomat
