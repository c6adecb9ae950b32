// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <new>
#include <thread>

using namespace quillomat;

namespace
{
    const char* const stateTag = "QuillomatState";

    // Ring samples are shared with the window's copies, which may read while the audio
    // thread records through a freeze; relaxed atomics keep those reads well defined
    // (on common CPUs they are plain loads and stores).
    inline void storeSample (float* ring, int index, float value) noexcept
    {
        std::atomic_ref<float> (ring[index]).store (value, std::memory_order_relaxed);
    }

    inline float loadSample (const float* ring, int index) noexcept
    {
        return std::atomic_ref<float> (*const_cast<float*> (ring + index)).load (std::memory_order_relaxed);
    }

    // Copies ring samples [start, start + count) to the same indices of dest.
    void readRing (const float* ring, float* dest, int start, int count) noexcept
    {
        for (int i = start; i < start + count; ++i)
            dest[i] = loadSample (ring, i);
    }

    // Copies count samples of src into the ring from index start on.
    void writeRing (float* ring, int start, const float* src, int count) noexcept
    {
        float* dest = ring + start;
        int i = 0;

        // Unrolled by hand: the compiler keeps atomic stores one at a time.
        for (; i + 4 <= count; i += 4)
        {
            storeSample (dest, i, src[i]);
            storeSample (dest, i + 1, src[i + 1]);
            storeSample (dest, i + 2, src[i + 2]);
            storeSample (dest, i + 3, src[i + 3]);
        }

        for (; i < count; ++i)
            storeSample (dest, i, src[i]);
    }

    // In single precision, like the level meter; the pragma lets the compiler split the sum
    // into vector lanes (it may not reorder a float sum on its own).
    float sumOfSquares (const float* x, int count) noexcept
    {
        float sum = 0.0f;

       #if defined (__GNUC__)
        #pragma omp simd reduction (+ : sum)
       #endif
        for (int i = 0; i < count; ++i)
            sum += x[i] * x[i];

        return sum;
    }

    void silenceRing (float* ring, int start, int count) noexcept
    {
        for (int i = start; i < start + count; ++i)
            storeSample (ring, i, 0.0f);
    }

    // Reads a setting saved as a number into an int without overflowing on absurd values.
    int toSaneInt (double value, int fallback) noexcept
    {
        if (! std::isfinite (value))
            return fallback;

        return (int) juce::jlimit (-1.0e9, 1.0e9, value);
    }

    float finiteOr (double value, float fallback) noexcept
    {
        return std::isfinite (value) && std::abs (value) < 1.0e30 ? (float) value : fallback;
    }
}

//==============================================================================
// A resize or clear in progress: holds bufferMutex and bufferBusy, and waits (on the
// message thread) until the audio thread has left any block that started before it.
class QuillomatAudioProcessor::ScopedRingWrite
{
public:
    explicit ScopedRingWrite (QuillomatAudioProcessor& p) : owner (p), lock (p.bufferMutex)
    {
        owner.bufferBusy.store (true);

        while (owner.audioInBlock.load())
            std::this_thread::yield();
    }

    ~ScopedRingWrite() { owner.bufferBusy.store (false); }

private:
    QuillomatAudioProcessor& owner;
    std::lock_guard<std::mutex> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedRingWrite)
};

// The audio thread's side of the hand-over above.
class QuillomatAudioProcessor::ScopedAudioBlock
{
public:
    explicit ScopedAudioBlock (std::atomic<bool>& flag) noexcept : inBlock (flag) { inBlock.store (true); }
    ~ScopedAudioBlock() { inBlock.store (false, std::memory_order_release); }

private:
    std::atomic<bool>& inBlock;

    JUCE_DECLARE_NON_COPYABLE (ScopedAudioBlock)
};

//==============================================================================
QuillomatAudioProcessor::QuillomatAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    properties = std::make_unique<juce::PropertiesFile> (getPreferencesOptions());

    hostDescription = juce::PluginHostType().getHostDescription();

    if (hostDescription.isEmpty())
        hostDescription = "Unknown Host";

    isReaper = hostDescription.containsIgnoreCase ("reaper");

    readPreferences();
    resizeRing();
}

QuillomatAudioProcessor::~QuillomatAudioProcessor() = default;

juce::PropertiesFile::Options QuillomatAudioProcessor::getPreferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillomat";
    options.filenameSuffix = ".settings";
    options.folderName = "Tervalen Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    return options;
}

//==============================================================================
const juce::String QuillomatAudioProcessor::getName() const { return "Quillomat"; }

double QuillomatAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillomatAudioProcessor::acceptsMidi() const { return false; }
bool QuillomatAudioProcessor::producesMidi() const { return false; }
bool QuillomatAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuillomatAudioProcessor::createEditor() { return new QuillomatAudioProcessorEditor (*this); }
bool QuillomatAudioProcessor::hasEditor() const { return true; }

int QuillomatAudioProcessor::getNumPrograms() { return 1; }
int QuillomatAudioProcessor::getCurrentProgram() { return 0; }
void QuillomatAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillomatAudioProcessor::getProgramName (int) { return {}; }
void QuillomatAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuillomatAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing or disabled main bus reads as an empty channel set, which is not stereo.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void QuillomatAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    hasSeenAudio.store (false);
    bufferSeconds = snapBufferSeconds (bufferSeconds);
    resizeRing();
}

void QuillomatAudioProcessor::releaseResources() {}

void QuillomatAudioProcessor::setBufferLengthSeconds (double seconds)
{
    const double snapped = snapBufferSeconds (seconds);

    if (snapped == bufferSeconds)
        return;

    bufferSeconds = snapped;
    properties->setValue ("bufferSeconds", bufferSeconds);
    savePreferences();

    if (preparedSampleRate > 0.0)
        resizeRing();
}

void QuillomatAudioProcessor::resizeRing()
{
    const int samples = ringSamplesFor (preparedSampleRate, bufferSeconds);
    ScopedRingWrite guard (*this);

    if (rollingBuffer.getNumChannels() != ringChannels || rollingBuffer.getNumSamples() != samples)
    {
        // Release the old ring before asking for the new one, so two rings never coexist.
        ringData = {};
        rollingBuffer = juce::AudioBuffer<float>();

        try
        {
            rollingBuffer = juce::AudioBuffer<float> (ringChannels, samples);
        }
        catch (const std::bad_alloc&)
        {
            // No memory for the ring: it stays empty and blocks pass through unrecorded
            // until the next sizing asks again.
        }
    }

    emptyRing();
}

void QuillomatAudioProcessor::clearBuffer()
{
    ScopedRingWrite guard (*this);

    hasSeenAudio.store (false);
    emptyRing();
}

// Zeroes the ring and starts its history afresh; only under a ScopedRingWrite. Zeroing here
// also makes a new ring's memory resident now, rather than leaving the audio thread a page
// fault on its first pass through each page.
void QuillomatAudioProcessor::emptyRing() noexcept
{
    for (int c = 0; c < rollingBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (rollingBuffer.getWritePointer (c), rollingBuffer.getNumSamples());

    takeRingPointers();
    resetRingPositions();
    ringGeneration.fetch_add (1);
}

void QuillomatAudioProcessor::takeRingPointers() noexcept
{
    const bool hasRing = rollingBuffer.getNumChannels() == ringChannels && rollingBuffer.getNumSamples() > 0;

    for (int c = 0; c < ringChannels; ++c)
        ringData[(size_t) c] = hasRing ? rollingBuffer.getWritePointer (c) : nullptr;

    totalBufferSamples.store (hasRing ? rollingBuffer.getNumSamples() : 0);
}

void QuillomatAudioProcessor::resetRingPositions() noexcept
{
    writePosition.store (0);
    bufferFull.store (false);
    validSamples.store (0);
    uiWritePosition.store (0, std::memory_order_release);
    uiValidSamples.store (0, std::memory_order_release);
}

//==============================================================================
void QuillomatAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Raised before bufferBusy is read: a resize either shows here as busy, or waits for
    // this block to end before it touches the ring.
    ScopedAudioBlock inBlock (audioInBlock);

    applyPendingCaptureReset();

    const bool captureOn = playbackCaptureEnabled.load();
    const int blockStart = writePosition.load();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), ringChannels);

    // An empty block leaves the transport to the next real one: a stop seen here could
    // not end its take, and the take would be lost.
    if (numSamples <= 0 || numChannels <= 0)
        return;

    const auto [playingNow, stoppedNow] = transportStep (blockStart, captureOn);

    // A resize or clear resets the positions itself; the block only passes through.
    if (bufferBusy.load())
        return;

    const int ringSize = totalBufferSamples.load();
    const float* const* channels = buffer.getArrayOfReadPointers();
    BlockClass block;
    classifyBlock (channels, numChannels, numSamples, captureOn, playingNow, block);

    if (ringSize <= 0)
        return;

    if (frozen.load() && ! block.recordedThroughFreeze)
        return;

    if (block.leadingSilence)
    {
        // Zeros are written and the position advances, but nothing counts as recorded yet.
        copyIntoRing (channels, 0, numSamples, ringSize);
        return;
    }

    const float squares = copyIntoRing (channels, numChannels, numSamples, ringSize);

    if (captureOn)
        captureBookkeeping (block.loud, blockStart, numSamples, ringSize, getSampleRate(), playingNow, stoppedNow);

    if (! bufferFull.load())
    {
        const int recorded = (int) juce::jmin ((std::int64_t) validSamples.load() + numSamples, (std::int64_t) ringSize);

        if (recorded >= ringSize)
            bufferFull.store (true);

        validSamples.store (recorded, std::memory_order_relaxed);
    }

    uiValidSamples.store (validSamples.load(), std::memory_order_release);

    // A block holding NaN or infinities reports no level rather than one the meter can't show.
    const float rms = std::sqrt (squares / (float) (numChannels * numSamples));
    blockRms.store (std::isfinite (rms) ? rms : 0.0f, std::memory_order_relaxed);
}

// Follows the host transport. Without a play head or a position nothing changes.
QuillomatAudioProcessor::TransportState QuillomatAudioProcessor::transportStep (int blockStart, bool captureOn)
{
    auto* host = getPlayHead();

    if (host == nullptr)
        return {};

    const auto position = host->getPosition();

    if (! position.hasValue())
        return {};

    const bool isPlaying = position->getIsPlaying() || position->getIsRecording();

    if (! isPlaying)
    {
        const bool stoppedNow = wasPlaying;
        wasPlaying = false;
        return { false, stoppedNow };
    }

    if (! wasPlaying)
    {
        if (captureOn)
        {
            playbackCaptureFreeze.store (false);
            stopEventPending.store (false);
            captureActive = true;
            capturedSamples.store (0);
            captureStartPosition = blockStart;
            resumeEventPending.store (true);
        }

        if (isReaper && ! reaperHintRequested.exchange (true))
            reaperHintPending.store (true);
    }

    wasPlaying = true;
    return { true, false };
}

void QuillomatAudioProcessor::classifyBlock (const float* const* channels, int numChannels, int numSamples,
                                             bool captureOn, bool playingNow, BlockClass& result)
{
    if (captureOn)
    {
        result.loud = findLoudRange (channels, numChannels, numSamples, captureSoundThreshold);

        const bool heldByTake = playbackCaptureFreeze.load();

        if (playingNow || heldByTake)
            result.recordedThroughFreeze = ! heldByTake;
        else
            result.recordedThroughFreeze = result.loud.hasSound() || captureStartedBySound;
    }
    else if (! hasSeenAudio.load())
    {
        if (anySampleAbove (channels, numChannels, numSamples, leadingSilenceThreshold))
            hasSeenAudio.store (true);
        else
            result.leadingSilence = true;
    }
}

// Copies the block into the ring at the write position, wrapping at the ring's end, and
// advances the write position. A block longer than the ring keeps only its newest samples,
// which land where a sample-by-sample copy would have left them. A ring channel the block
// lacks records silence. Returns the sum of the squares of the copied samples.
float QuillomatAudioProcessor::copyIntoRing (const float* const* channels, int numChannels, int numSamples, int ringSize) noexcept
{
    const int start = writePosition.load();
    const int skipped = juce::jmax (0, numSamples - ringSize);
    const auto span = ringSpan (wrapIndex ((std::int64_t) start + skipped, ringSize), numSamples - skipped, ringSize);

    float squares = 0.0f;

    for (int c = 0; c < ringChannels; ++c)
    {
        float* ring = ringData[(size_t) c];

        if (c < numChannels)
        {
            const float* src = channels[c];
            squares += sumOfSquares (src, numSamples);
            writeRing (ring, span.start, src + skipped, span.firstLength);
            writeRing (ring, 0, src + skipped + span.firstLength, span.wrappedLength);
        }
        else
        {
            silenceRing (ring, span.start, span.firstLength);
            silenceRing (ring, 0, span.wrappedLength);
        }
    }

    const int next = wrapIndex ((std::int64_t) start + numSamples, ringSize);
    writePosition.store (next, std::memory_order_relaxed);
    uiWritePosition.store (next, std::memory_order_release);
    return squares;
}

void QuillomatAudioProcessor::captureBookkeeping (const LoudRange& loud, int blockStart, int numSamples, int ringSize,
                                                  double sampleRate, bool playingNow, bool stoppedNow) noexcept
{
    const int newWritePosition = writePosition.load();

    if (loud.hasSound() && ! captureActive)
    {
        captureStartPosition = wrapIndex ((std::int64_t) blockStart + loud.first, ringSize);
        capturedSamples.store (0);
        captureActive = true;
        silenceSamples = 0;
        lastSoundEndPosition = 0;
        captureStartedBySound = ! playingNow;
    }

    if (captureActive && loud.hasSound())
    {
        lastSoundEndPosition = wrapIndex ((std::int64_t) blockStart + loud.last + 1, ringSize);
        silenceSamples = 0;
    }

    if (captureActive && captureStartedBySound && ! loud.hasSound())
    {
        silenceSamples = (int) juce::jmin ((std::int64_t) silenceSamples + numSamples, (std::int64_t) maxRingSamples);

        if (silenceSamples >= silenceTimeoutSamples (sampleRate))
        {
            // A last loud sample that ended exactly at index 0 reads as "none"; the take then
            // ends at the write position.
            completeTake (lastSoundEndPosition > 0 ? lastSoundEndPosition : newWritePosition, ringSize);
            captureStartedBySound = false;
            silenceSamples = 0;
            lastSoundEndPosition = 0;
        }
    }

    if (captureActive && playingNow)
        capturedSamples.store (capturedSamples.load (std::memory_order_relaxed) + numSamples, std::memory_order_relaxed);

    if (stoppedNow && ! captureStartedBySound)
        completeTake (loud.hasSound() ? wrapIndex ((std::int64_t) blockStart + loud.last + 1, ringSize) : newWritePosition, ringSize);
}

void QuillomatAudioProcessor::completeTake (int endPosition, int ringSize) noexcept
{
    finalCapturedSamples = capturedSamples.load();
    captureEndPosition = endPosition;

    // The span is worked out here and published as one value: by the time the window takes
    // the event, the audio thread may already have started the next take.
    const auto span = takeSpanFor (captureStartPosition, captureEndPosition, finalCapturedSamples, ringSize);
    completedTake.store (packTakeSpan (span));

    playbackCaptureFreeze.store (true);
    captureActive = false;
    stopEventPending.store (true, std::memory_order_release);
}

//==============================================================================
// Holding the mutex keeps a resize started on another thread from releasing the ring under a
// copy. It is only ever tried: while a resize or clear runs, the copy is simply not made.
std::unique_lock<std::mutex> QuillomatAudioProcessor::tryHoldRing()
{
    if (bufferBusy.load())
        return {};

    return std::unique_lock<std::mutex> (bufferMutex, std::try_to_lock);
}

bool QuillomatAudioProcessor::tryGetRollingSnapshotForUI (juce::AudioBuffer<float>& mirror, int& totalSamples,
                                                          int& validSamplesOut, int& numChannels, int& writePositionOut)
{
    const auto lock = tryHoldRing();

    if (! lock.owns_lock())
        return false;

    const int ringSize = totalBufferSamples.load();
    const int ringChannelCount = ringSize > 0 ? rollingBuffer.getNumChannels() : 0;
    const int valid = uiValidSamples.load (std::memory_order_acquire);
    const int position = uiWritePosition.load (std::memory_order_acquire);

    totalSamples = ringSize;
    validSamplesOut = valid;
    numChannels = ringChannelCount;
    writePositionOut = position;

    if (ringSize <= 0 || ringChannelCount <= 0)
        return false;

    if (mirror.getNumChannels() != ringChannelCount || mirror.getNumSamples() != ringSize)
        mirror.setSize (ringChannelCount, ringSize, false, true, true);

    const int count = juce::jmin (ringSize, snapshotRefreshSamples);
    const auto span = ringSpan (wrapIndex ((std::int64_t) position - count, ringSize), count, ringSize);

    for (int c = 0; c < ringChannelCount; ++c)
    {
        const float* ring = rollingBuffer.getReadPointer (c);
        float* dest = mirror.getWritePointer (c);
        readRing (ring, dest, span.start, span.firstLength);
        readRing (ring, dest, 0, span.wrappedLength);
    }

    return true;
}

bool QuillomatAudioProcessor::tryCopyRingForUI (juce::AudioBuffer<float>& mirror, int start, int count)
{
    const auto lock = tryHoldRing();

    if (! lock.owns_lock())
        return false;

    const int ringSize = totalBufferSamples.load();

    if (ringSize <= 0 || mirror.getNumSamples() != ringSize || mirror.getNumChannels() != rollingBuffer.getNumChannels()
        || start < 0 || count <= 0 || count > ringSize - start)
        return false;

    for (int c = 0; c < mirror.getNumChannels(); ++c)
        readRing (rollingBuffer.getReadPointer (c), mirror.getWritePointer (c), start, count);

    return true;
}

juce::AudioBuffer<float> QuillomatAudioProcessor::getRollingSnapshot()
{
    if (! frozen.load() && ! playbackCaptureFreeze.load())
        return {};

    const auto lock = tryHoldRing();

    if (! lock.owns_lock())
        return {};

    const int ringSize = totalBufferSamples.load();

    if (ringSize <= 0)
        return {};

    try
    {
        juce::AudioBuffer<float> copy (rollingBuffer.getNumChannels(), ringSize);

        for (int c = 0; c < copy.getNumChannels(); ++c)
            readRing (rollingBuffer.getReadPointer (c), copy.getWritePointer (c), 0, ringSize);

        return copy;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

bool QuillomatAudioProcessor::copyRingForExport (int start, int count, juce::uint32 generation,
                                                 juce::AudioBuffer<float>& dest, int destStart)
{
    if (! frozen.load() && ! playbackCaptureFreeze.load())
        return false;

    const auto lock = tryHoldRing();

    if (! lock.owns_lock() || ringGeneration.load() != generation)
        return false;

    const int ringSize = totalBufferSamples.load();

    if (ringSize <= 0 || start < 0 || count <= 0 || count > ringSize - start || destStart < 0
        || count > dest.getNumSamples() - destStart || dest.getNumChannels() < rollingBuffer.getNumChannels())
        return false;

    for (int c = 0; c < rollingBuffer.getNumChannels(); ++c)
    {
        const float* ring = rollingBuffer.getReadPointer (c) + start;
        float* out = dest.getWritePointer (c, destStart);

        for (int i = 0; i < count; ++i)
            out[i] = loadSample (ring, i);
    }

    return true;
}

//==============================================================================
void QuillomatAudioProcessor::setPlaybackCaptureEnabled (bool shouldBeEnabled)
{
    playbackCaptureEnabled.store (shouldBeEnabled);

    if (! shouldBeEnabled)
        resetPlaybackCaptureState();
}

void QuillomatAudioProcessor::resetPlaybackCaptureState()
{
    // The window sees the events and the capture freeze gone at once; the take members
    // belong to the audio thread, which clears them (and any event its current block
    // raised meanwhile) at the start of its next block.
    stopEventPending.store (false);
    resumeEventPending.store (false);
    playbackCaptureFreeze.store (false);
    captureResetRequested.store (true);
}

void QuillomatAudioProcessor::applyPendingCaptureReset() noexcept
{
    // Checked with a plain load first: the exchange is a locked instruction, and a reset is rare.
    if (! captureResetRequested.load (std::memory_order_relaxed) || ! captureResetRequested.exchange (false))
        return;

    stopEventPending.store (false);
    resumeEventPending.store (false);
    playbackCaptureFreeze.store (false);
    captureActive = false;
    captureStartedBySound = false;
    capturedSamples.store (0);
    finalCapturedSamples = 0;
    completedTake.store (0);
    captureStartPosition = 0;
    captureEndPosition = 0;
    silenceSamples = 0;
    lastSoundEndPosition = 0;
}

void QuillomatAudioProcessor::setFrozenState (bool shouldBeFrozen)
{
    frozen.store (shouldBeFrozen);

    if (! shouldBeFrozen)
        playbackCaptureFreeze.store (false);
}

void QuillomatAudioProcessor::releasePlaybackCaptureFreeze() { playbackCaptureFreeze.store (false); }

bool QuillomatAudioProcessor::consumePlaybackStopEvent (int& start, int& end)
{
    if (! stopEventPending.exchange (false, std::memory_order_acquire))
        return false;

    const int ringSize = totalBufferSamples.load();

    if (ringSize <= 0)
        return false;

    // Reduced again in case the ring was resized since the take ended.
    const auto span = unpackTakeSpan (completedTake.load());
    start = wrapIndex (span.start, ringSize);
    end = wrapIndex (span.end, ringSize);
    return true;
}

bool QuillomatAudioProcessor::consumePlaybackResumeEvent() { return resumeEventPending.exchange (false); }

//==============================================================================
void QuillomatAudioProcessor::readPreferences()
{
    hueOffset = finiteOr (properties->getDoubleValue ("hueOffset", 0.0), 0.0f);
    showGrid = properties->getBoolValue ("showGrid", false);

    bufferSeconds = snapBufferSeconds (properties->getDoubleValue ("bufferSeconds", 120.0));
    properties->setValue ("bufferSeconds", bufferSeconds);
    savePreferences();

    editorWidth = toSaneInt (properties->getDoubleValue ("editorWidth", 900.0), 900);
    editorHeight = toSaneInt (properties->getDoubleValue ("editorHeight", 420.0), 420);
}

void QuillomatAudioProcessor::savePreferences()
{
    // A failed save (read-only folder, full disk) keeps the values in memory; the next save
    // tries again.
    properties->saveIfNeeded();
}

void QuillomatAudioProcessor::setVisualPrefs (float newHueOffset, bool newShowGrid)
{
    hueOffset = newHueOffset;
    showGrid = newShowGrid;
    properties->setValue ("hueOffset", (double) hueOffset);
    properties->setValue ("showGrid", showGrid);
    savePreferences();
}

void QuillomatAudioProcessor::setEditorSize (int width, int height)
{
    editorWidth = width;
    editorHeight = height;
    properties->setValue ("editorWidth", editorWidth);
    properties->setValue ("editorHeight", editorHeight);
    savePreferences();
}

void QuillomatAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (stateTag);
    state.setAttribute ("editorWidth", editorWidth);
    state.setAttribute ("editorHeight", editorHeight);
    state.setAttribute ("zoomFactor", (double) zoomFactor);
    state.setAttribute ("ampScale", (double) ampScale);
    state.setAttribute ("hueOffset", (double) hueOffset);
    state.setAttribute ("showGrid", showGrid ? 1 : 0);
    state.setAttribute ("bufferSeconds", bufferSeconds);

    properties->setValue ("editorWidth", editorWidth);
    properties->setValue ("editorHeight", editorHeight);
    savePreferences();

    copyXmlToBinary (state, destData);
}

void QuillomatAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto state = getXmlFromBinary (data, sizeInBytes);

    if (state == nullptr || ! state->hasTagName (stateTag))
        return;

    // Numbers that do not parse read as 0; values that are not finite fall back to the
    // defaults so the window never has to draw with them.
    editorWidth = toSaneInt (state->getDoubleAttribute ("editorWidth", editorWidth), editorWidth);
    editorHeight = toSaneInt (state->getDoubleAttribute ("editorHeight", editorHeight), editorHeight);
    zoomFactor = finiteOr (state->getDoubleAttribute ("zoomFactor", 1.0), 1.0f);
    ampScale = finiteOr (state->getDoubleAttribute ("ampScale", 1.0), 1.0f);
    hueOffset = finiteOr (state->getDoubleAttribute ("hueOffset", 0.0), 0.0f);
    showGrid = state->getBoolAttribute ("showGrid", false);
    bufferSeconds = snapBufferSeconds (state->getDoubleAttribute ("bufferSeconds", bufferSeconds));

    properties->setValue ("hueOffset", (double) hueOffset);
    properties->setValue ("showGrid", showGrid);
    properties->setValue ("bufferSeconds", bufferSeconds);
    savePreferences();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillomatAudioProcessor();
}
