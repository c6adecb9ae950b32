// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginProcessor.h"
#include "PluginEditor.h"

using namespace quillomat;

namespace
{
juce::String describeHost()
{
    const auto description = juce::PluginHostType().getHostDescription();
    return juce::String (description).isEmpty() ? juce::String ("Unknown Host") : juce::String (description);
}
} // namespace

//==============================================================================
QuillomatAudioProcessor::QuillomatAudioProcessor() : QuillomatAudioProcessor (describeHost()) {}

QuillomatAudioProcessor::QuillomatAudioProcessor (const juce::String& host)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostDescription (host.isNotEmpty() ? host : juce::String ("Unknown Host")),
      isReaper (hostDescription.containsIgnoreCase ("reaper")),
      settings (getPreferencesOptions())
{
}

QuillomatAudioProcessor::~QuillomatAudioProcessor() = default;

juce::PropertiesFile::Options QuillomatAudioProcessor::getPreferencesOptions()
{
    return Settings::preferencesOptions();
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
    const std::lock_guard<std::mutex> sizing (sizingMutex);
    preparedSampleRate = sampleRate;
    resizeRing();
}

void QuillomatAudioProcessor::releaseResources() {}

void QuillomatAudioProcessor::setBufferLengthSeconds (double seconds)
{
    settings.setBufferSeconds (seconds);
    applyChosenLength();
}

// A length chosen (or restored with a project) takes effect at once in a prepared instance.
void QuillomatAudioProcessor::applyChosenLength()
{
    const std::lock_guard<std::mutex> sizing (sizingMutex);

    if (preparedSampleRate > 0.0 && settings.get().bufferSeconds != sizedForSeconds)
        resizeRing();
}

// The ring for the prepared rate and the chosen length, or for the longest shorter length that
// fits in memory when the chosen one does not; under sizingMutex. (Each try releases the last
// ring first, so the one it had is among what can still be had.)
void QuillomatAudioProcessor::resizeRing()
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

void QuillomatAudioProcessor::clearBuffer()
{
    ring.clear();
}

//==============================================================================
void QuillomatAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    record (buffer);

    // Standalone, the plug-in records its input and sends nothing out: its input is never
    // muted, and passing it on to the speakers could feed back into a microphone. In a host
    // the audio passes through untouched.
    if (wrapperType == wrapperType_Standalone)
        buffer.clear();
}

// The block into the ring, and the transport and the takes followed.
void QuillomatAudioProcessor::record (const juce::AudioBuffer<float>& buffer) noexcept
{
    const CaptureRing::Block block (ring);

    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), CaptureRing::numChannels);

    // An empty block leaves the transport to the next real one: a stop seen here could not end
    // its take, and the take would be lost.
    if (numSamples <= 0 || numChannels <= 0)
        return;

    const auto blockStart = ring.getWrittenSamples();
    const auto transport = takes.followTransport (getPlayHead(), blockStart);
    const bool captureOn = transport.captureOn;

    if (transport.started)
        requestReaperHint();

    // A sizing or clearing resets the ring itself; the block only passes through.
    if (! block.isWritable() || ring.getNumSamples() <= 0)
        return;

    takes.followRecording (ring.getGeneration(), transport, blockStart);

    const float* const* audio = buffer.getArrayOfReadPointers();
    const auto loud = captureOn ? findLoudRange (audio, numChannels, numSamples, captureSoundThreshold) : LoudRange {};
    const bool leadingSilence = ! captureOn && ring.isLeadingSilence (audio, numChannels, numSamples);

    if (! takes.recordsBlock (loud, transport))
    {
        if (captureOn)
            takes.noteUnrecordedBlock ({ blockStart, 0, ring.getNumSamples(), getSampleRate() }, transport);

        return;
    }

    ring.write (audio, numChannels, numSamples, ! leadingSilence);
    timeline.noteBlock (ring.getGeneration(), blockStart, numSamples, transport.timeline);

    if (captureOn)
        takes.noteRecordedBlock (loud, { blockStart, numSamples, ring.getNumSamples(), getSampleRate() }, transport);
}

void QuillomatAudioProcessor::requestReaperHint() noexcept
{
    if (isReaper && ! reaperHintRequested.exchange (true))
        reaperHintPending.store (true);
}

//==============================================================================
bool QuillomatAudioProcessor::tryGetRollingSnapshotForUI (juce::AudioBuffer<float>& mirror, int& totalSamples,
                                                          int& validSamples, int& numChannels, int& writePosition)
{
    const auto state = ring.tryCopyNewest (mirror, snapshotRefreshSamples);

    if (! state.has_value())
        return false;

    totalSamples = state->numSamples;
    validSamples = state->validSamples;
    numChannels = state->numChannels;
    writePosition = state->writePosition;
    return state->numSamples > 0;
}

juce::AudioBuffer<float> QuillomatAudioProcessor::getRollingSnapshot()
{
    if (! takes.isFrozen() && ! takes.isCaptureFreezeHeld())
        return {};

    return ring.tryCopyAll();
}

//==============================================================================
void QuillomatAudioProcessor::setPlaybackCaptureEnabled (bool shouldBeEnabled) { takes.setEnabled (shouldBeEnabled); }
void QuillomatAudioProcessor::resetPlaybackCaptureState() { takes.reset(); }
void QuillomatAudioProcessor::setFrozenState (bool shouldBeFrozen) { takes.setFrozen (shouldBeFrozen); }
void QuillomatAudioProcessor::releasePlaybackCaptureFreeze() { takes.releaseCaptureFreeze(); }
bool QuillomatAudioProcessor::consumePlaybackResumeEvent() { return takes.consumeResumeEvent(); }

std::optional<TakeDetector::CompletedTake> QuillomatAudioProcessor::consumeCompletedTake()
{
    const auto take = takes.consumeCompletedTake();

    // A take of a recording since cleared or resized points at audio that is gone.
    if (! take.has_value() || take->generation != ring.getGeneration() || ring.getNumSamples() <= 0)
        return std::nullopt;

    return take;
}

bool QuillomatAudioProcessor::consumePlaybackStopEvent (int& start, int& end)
{
    const auto take = consumeCompletedTake();

    if (! take.has_value())
        return false;

    start = wrapIndex (take->start, ring.getNumSamples());
    end = wrapIndex (take->end, ring.getNumSamples());
    return true;
}

//==============================================================================
void QuillomatAudioProcessor::setVisualPrefs (float hueOffset, bool showGrid) { settings.setVisualPrefs (hueOffset, showGrid); }
void QuillomatAudioProcessor::setEditorSize (int width, int height) { settings.setEditorSize (width, height); }

void QuillomatAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    settings.writeState (destData);
}

void QuillomatAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (settings.restoreState (data, sizeInBytes))
        applyChosenLength();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillomatAudioProcessor();
}
