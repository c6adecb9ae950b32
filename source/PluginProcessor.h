// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/CaptureEngine.h"

#include <atomic>

// The audio processor: passes audio through untouched and hands each block to the capture
// engine, which keeps the last minutes of it, follows the host transport to mark takes for
// Playback Capture, and holds the settings saved with the project and in the preferences file.
// The processor adds what only a host gives: the play head, the host's identity (the REAPER
// tip), the project state's calls, and, in the standalone recorder, whether an input is open.
//
// Threads: processBlock runs on the audio thread and never locks, allocates or waits; the
// engine says which of its calls run where.
class QuillomatAudioProcessor : public juce::AudioProcessor
{
public:
    // Notes the host it runs in from the plug-in client.
    QuillomatAudioProcessor();

    // For a known host description; one that names REAPER shows the REAPER tip.
    explicit QuillomatAudioProcessor (const juce::String& hostDescription);

    ~QuillomatAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The track's name goes with the history kept on disk.
    void updateTrackProperties (const TrackProperties&) override;

    //==============================================================================
    // The engine: the ring, the takes, the timeline and the settings.
    quillomat::CaptureEngine& getEngine() noexcept { return engine; }
    const quillomat::CaptureEngine& getEngine() const noexcept { return engine; }

    // The REAPER tip is asked for once per instance, at the first transport start in REAPER.
    bool consumeReaperHintRequest() noexcept { return reaperHintPending.exchange (false); }

    //==============================================================================
    // The preferences file every instance starts from.
    static juce::PropertiesFile::Options getPreferencesOptions();

    //==============================================================================
    // Whether an audio input is open. In a host it always is; the standalone recorder says so as
    // its audio device opens, closes or changes, from the message thread.
    void setAudioInputOpen (bool isOpen) noexcept { audioInputOpen.store (isOpen); }
    bool isAudioInputOpen() const noexcept { return audioInputOpen.load(); }

    //==============================================================================
    const juce::String& getHostDescription() const noexcept { return hostDescription; }
    bool runsInReaper() const noexcept { return isReaper; }

private:
    void requestReaperHint() noexcept;

    const juce::String hostDescription;
    const bool isReaper;

    quillomat::CaptureEngine engine;

    std::atomic<bool> audioInputOpen { true };
    std::atomic<bool> reaperHintRequested { false };
    std::atomic<bool> reaperHintPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessor)
};
