// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/CaptureRing.h"
#include "engine/Settings.h"
#include "engine/TakeDetector.h"
#include "engine/TimelineLog.h"

#include <atomic>
#include <mutex>
#include <optional>

// The audio processor: passes audio through untouched and keeps the last minutes of it in the
// capture ring, follows the host transport to mark takes for Playback Capture, and holds the
// settings saved with the project and in the preferences file. It wires three parts together,
// each the one owner of its state:
//  - CaptureRing: the recording, its sizing and its copies for the window;
//  - TakeDetector: the transport, the takes and their events, the freezes and the recent takes;
//  - TimelineLog: where the recording lies on the host's timeline;
//  - Settings: the seven settings, the project state and the preferences file.
//
// Threads: processBlock runs on the audio thread and never locks, allocates or waits. Everything
// else runs on the message thread, except what a host may call from a thread of its own
// (prepareToPlay, releaseResources and the state). The hand-overs are those of the three parts;
// the sizing of the ring (rate times length) is decided under sizingMutex, never on the audio
// thread.
//
// Memory: the ring is allocated when the host prepares, not before. When the chosen length does
// not fit in memory, the longest shorter one that does is kept, and the window says so.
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

    //==============================================================================
    // The ring.
    static constexpr int snapshotRefreshSamples = 4096;

    void clearBuffer();
    void setBufferLengthSeconds (double seconds);
    int getTotalBufferSamples() const noexcept { return ring.getNumSamples(); }

    // The length the ring holds: the chosen one, or the longest shorter one that memory allowed
    // (0 before the host prepares, or when not even two minutes could be had).
    double getRingSeconds() const noexcept { return ringSeconds.load(); }

    // The chosen length did not fit in memory at the last sizing.
    bool isRingCutShort() const noexcept { return ringCutShort.load(); }

    // Copies the newest samples (at most 4096 per channel) into the caller's mirror at their ring
    // indices. A mirror of another shape is first resized to the ring's and zeroed. False while
    // a sizing or clearing runs, or when there is no ring.
    bool tryGetRollingSnapshotForUI (juce::AudioBuffer<float>& mirror, int& totalSamples, int& validSamples,
                                     int& numChannels, int& writePosition);

    // A complete copy of the ring in ring order; empty unless the view is frozen (by the user or
    // by a completed take), or while a sizing or clearing holds the ring.
    juce::AudioBuffer<float> getRollingSnapshot();

    // The ring itself, for the window's copy of it.
    const quillomat::CaptureRing& getCaptureRing() const noexcept { return ring; }

    // The level of the last recorded block (its RMS over both channels).
    float getBlockRms() const noexcept { return ring.getLevel(); }

    //==============================================================================
    // Freeze and Playback Capture.
    bool isPlaybackCaptureEnabled() const noexcept { return takes.isEnabled(); }
    void setPlaybackCaptureEnabled (bool shouldBeEnabled);
    void resetPlaybackCaptureState();

    bool isFrozen() const noexcept { return takes.isFrozen(); }
    void setFrozenState (bool shouldBeFrozen);
    bool isCaptureFreezeHeld() const noexcept { return takes.isCaptureFreezeHeld(); }
    void releasePlaybackCaptureFreeze();

    // A completed take of the ring's current recording, if one waits: ring positions, end
    // exclusive. The second form gives its ends as ring indices.
    std::optional<quillomat::TakeDetector::CompletedTake> consumeCompletedTake();
    bool consumePlaybackStopEvent (int& start, int& end);
    bool consumePlaybackResumeEvent();

    // The last takes Playback Capture completed, newest first, in ring positions.
    std::vector<quillomat::TakeDetector::RecentTake> getRecentTakes() const { return takes.getRecentTakes(); }

    // The host timeline's sample for a ring position of a recording, when it was recorded while
    // the transport played.
    std::optional<std::int64_t> getTimelinePosition (juce::uint32 generation, std::int64_t position) const
    {
        return timeline.timelineAt (generation, position);
    }

    // The REAPER tip is asked for once per instance, at the first transport start in REAPER.
    bool consumeReaperHintRequest() noexcept { return reaperHintPending.exchange (false); }

    //==============================================================================
    // Settings.
    quillomat::Settings& getSettings() noexcept { return settings; }
    void setVisualPrefs (float hueOffset, bool showGrid);
    void setEditorSize (int width, int height);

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
    void resizeRing();
    void applyChosenLength();
    void requestReaperHint() noexcept;
    void record (const juce::AudioBuffer<float>&) noexcept;

    const juce::String hostDescription;
    const bool isReaper;

    quillomat::Settings settings;
    quillomat::CaptureRing ring;
    quillomat::TakeDetector takes;
    quillomat::TimelineLog timeline;

    // The ring is sized when the host prepares, for the prepared rate and the chosen length.
    std::mutex sizingMutex;
    double preparedSampleRate = 0.0; // guarded by sizingMutex
    double sizedForSeconds = 0.0;    // the chosen length at the last sizing; guarded by sizingMutex
    std::atomic<double> ringSeconds { 0.0 };
    std::atomic<bool> ringCutShort { false };

    std::atomic<bool> audioInputOpen { true };
    std::atomic<bool> reaperHintRequested { false };
    std::atomic<bool> reaperHintPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessor)
};
