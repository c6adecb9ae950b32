// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "CaptureEngine.h"
#include "CaptureMath.h"

namespace quillomat
{

CaptureEngine::CaptureEngine (const juce::PropertiesFile::Options& preferences, const juce::File& historyFolder)
    : settings (preferences), history (ring, timeline, takes, settings, historyFolder)
{
}

//==============================================================================
TakeDetector::Transport CaptureEngine::record (const float* const* audio, int numChannels, int numSamples,
                                               juce::AudioPlayHead* playHead, double sampleRate) noexcept
{
    const CaptureRing::Block block (ring);
    numChannels = juce::jmin (numChannels, CaptureRing::numChannels);

    // An empty block leaves the transport to the next real one: a stop seen here could not end
    // its take, and the take would be lost.
    if (numSamples <= 0 || numChannels <= 0)
        return {};

    const auto blockStart = ring.getWrittenSamples();
    const auto transport = takes.followTransport (playHead, blockStart);
    const bool captureOn = transport.captureOn;

    // A sizing or clearing resets the ring itself; the block only passes through.
    if (! block.isWritable() || ring.getNumSamples() <= 0)
        return transport;

    takes.followRecording (ring.getGeneration(), transport, blockStart);

    const auto loud = captureOn ? findLoudRange (audio, numChannels, numSamples, captureSoundThreshold) : LoudRange {};
    const bool leadingSilence = ! captureOn && ring.isLeadingSilence (audio, numChannels, numSamples);

    if (! takes.recordsBlock (loud, transport))
    {
        if (captureOn)
            takes.noteUnrecordedBlock ({ blockStart, 0, ring.getNumSamples(), sampleRate }, transport);

        return transport;
    }

    ring.write (audio, numChannels, numSamples, ! leadingSilence);
    timeline.noteBlock (ring.getGeneration(), blockStart, numSamples, transport.timeline);

    if (captureOn)
        takes.noteRecordedBlock (loud, { blockStart, numSamples, ring.getNumSamples(), sampleRate }, transport);

    return transport;
}

//==============================================================================
void CaptureEngine::prepare (double sampleRate)
{
    const std::lock_guard<std::mutex> sizing (sizingMutex);
    preparedSampleRate = sampleRate;
    resizeRing();
}

void CaptureEngine::setBufferLengthSeconds (double seconds)
{
    settings.setBufferSeconds (seconds);
    applyChosenLength();
}

bool CaptureEngine::restoreState (const void* data, int sizeInBytes)
{
    if (! settings.restoreState (data, sizeInBytes))
        return false;

    applyChosenLength();
    return true;
}

// A length chosen (or restored with a project) takes effect at once in a prepared instance.
void CaptureEngine::applyChosenLength()
{
    const std::lock_guard<std::mutex> sizing (sizingMutex);

    if (preparedSampleRate > 0.0 && settings.get().bufferSeconds != sizedForSeconds)
        resizeRing();
}

// The ring for the prepared rate and the chosen length, or for the longest shorter length that
// fits in memory when the chosen one does not; under sizingMutex. (Each try releases the last
// ring first, so the one it had is among what can still be had.)
void CaptureEngine::resizeRing()
{
    sizedForSeconds = settings.get().bufferSeconds;
    bool cutShort = false;

    for (const double seconds : { 600.0, 300.0, 120.0 })
    {
        if (seconds > sizedForSeconds)
            continue;

        if (ring.resize (ringSamplesFor (preparedSampleRate, seconds), preparedSampleRate))
        {
            ringSeconds.store (ring.getNumSamples() > 0 ? seconds : 0.0);
            ringCutShort.store (cutShort);
            return;
        }

        cutShort = true;
    }

    // Not even two minutes: blocks pass unrecorded until the next sizing.
    ringSeconds.store (0.0);
    ringCutShort.store (true);
}

void CaptureEngine::clear()
{
    ring.clear();
}

//==============================================================================
std::optional<TakeDetector::CompletedTake> CaptureEngine::consumeCompletedTake()
{
    const auto take = takes.consumeCompletedTake();

    if (! take.has_value() || take->generation != ring.getGeneration() || ring.getNumSamples() <= 0)
        return std::nullopt;

    return take;
}

} // namespace quillomat
