// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CaptureMath.h"

// The audio processor: passes audio through untouched and keeps the last minutes of it
// in a two-channel ring, follows the host transport to mark takes for Playback Capture,
// and holds the settings saved with the project and in the per-user preferences file.
//
// Threads: processBlock runs on the audio thread and never locks, allocates or waits.
// Everything else runs on the message thread (a host may also call prepareToPlay from
// another non-audio thread). How they share the ring:
//  - Ring samples are read and written as relaxed atomics, so the window's copies may read
//    while the audio thread records; uiWritePosition (release/acquire) says which samples
//    are complete.
//  - A resize or clear takes bufferMutex, raises bufferBusy and then waits until the audio
//    thread is not inside a block (audioInBlock). The audio thread raises audioInBlock
//    before it looks at bufferBusy, so either it sees the resize and keeps out of the ring,
//    or the resize waits for its block to finish. Only the message thread ever waits.
//  - The window's copies hold bufferMutex (try-lock only) while they read, so no resize can
//    release the memory under them.
class QuillomatAudioProcessor : public juce::AudioProcessor
{
public:
    QuillomatAudioProcessor();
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
    // The ring (message thread).
    void clearBuffer();
    void setBufferLengthSeconds (double seconds);
    int getTotalBufferSamples() const noexcept { return totalBufferSamples.load(); }

    // Copies the newest samples (at most 4096 per channel) into the caller's mirror at their
    // ring indices. A mirror of another shape is first resized to the ring's and zeroed.
    // False while a resize or clear runs, or when there is no ring.
    bool tryGetRollingSnapshotForUI (juce::AudioBuffer<float>& mirror, int& totalSamples, int& validSamplesOut,
                                     int& numChannels, int& writePositionOut);

    // Copies ring samples [start, start + count) into a mirror already shaped like the ring,
    // at the same indices: how a window opened on a ring that already holds audio fills in
    // that history. False, copying nothing, while a resize or clear runs, when there is no
    // ring, when the mirror's shape differs or when the stretch is not inside the ring.
    bool tryCopyRingForUI (juce::AudioBuffer<float>& mirror, int start, int count);

    // A complete copy of the ring in ring order; empty unless the view is frozen (by the
    // user or by a completed take), or while a resize or clear holds the ring.
    juce::AudioBuffer<float> getRollingSnapshot();

    // What an export reads instead of a whole copy, a stretch at a time: ring samples
    // [start, start + count) into dest's channels from destStart on. The same rules as the
    // full copy, and false as well once the ring has been resized or cleared since it was of
    // the given generation, so the stretches of one export all come from one recording.
    bool copyRingForExport (int start, int count, juce::uint32 generation, juce::AudioBuffer<float>& dest, int destStart);
    juce::uint32 getRingGeneration() const noexcept { return ringGeneration.load(); }

    //==============================================================================
    // Freeze and Playback Capture (message thread).
    bool isPlaybackCaptureEnabled() const noexcept { return playbackCaptureEnabled.load(); }
    void setPlaybackCaptureEnabled (bool shouldBeEnabled);
    void resetPlaybackCaptureState();

    bool isFrozen() const noexcept { return frozen.load(); }
    void setFrozenState (bool shouldBeFrozen);
    void releasePlaybackCaptureFreeze();

    // Takes a completed take's span (end exclusive) if one is waiting.
    bool consumePlaybackStopEvent (int& start, int& end);
    bool consumePlaybackResumeEvent();

    //==============================================================================
    // Settings (message thread).
    void setVisualPrefs (float newHueOffset, bool newShowGrid);
    void setEditorSize (int width, int height);

    // The preferences file every instance starts from.
    static juce::PropertiesFile::Options getPreferencesOptions();

    //==============================================================================
    // Ring. Sizes and positions are in samples per channel; indices are ring indices.
    static constexpr int ringChannels = 2;
    static constexpr int snapshotRefreshSamples = 4096;

    juce::AudioBuffer<float> rollingBuffer;
    std::atomic<int> totalBufferSamples { 0 };
    std::atomic<int> writePosition { 0 };
    std::atomic<int> validSamples { 0 };
    std::atomic<bool> bufferFull { false };
    std::atomic<int> uiWritePosition { 0 };
    std::atomic<int> uiValidSamples { 0 };
    std::atomic<bool> bufferBusy { false };
    std::mutex bufferMutex;
    double preparedSampleRate = quillomat::fallbackSampleRate;
    std::atomic<bool> hasSeenAudio { false };
    std::atomic<float> blockRms { 0.0f };

    // Freeze and capture. The plain members belong to the audio thread.
    std::atomic<bool> frozen { false };
    std::atomic<bool> playbackCaptureEnabled { true };
    std::atomic<bool> playbackCaptureFreeze { false };
    bool wasPlaying = false;
    std::atomic<bool> stopEventPending { false };
    std::atomic<bool> resumeEventPending { false };
    bool captureActive = false;
    int captureStartPosition = 0;
    int captureEndPosition = 0;
    std::atomic<std::int64_t> capturedSamples { 0 };
    std::int64_t finalCapturedSamples = 0;
    bool captureStartedBySound = false;
    int silenceSamples = 0;
    int lastSoundEndPosition = 0;

    // Host.
    juce::String hostDescription;
    bool isReaper = false;
    std::atomic<bool> reaperHintPending { false };
    std::atomic<bool> reaperHintRequested { false };

    // Settings saved with the project; hue, grid, length and window size also in the
    // preferences file.
    float zoomFactor = 1.0f;
    float ampScale = 1.0f;
    float hueOffset = 0.0f;
    bool showGrid = false;
    int editorWidth = 900;
    int editorHeight = 420;
    double bufferSeconds = 120.0;
    std::unique_ptr<juce::PropertiesFile> properties;

private:
    struct BlockClass
    {
        quillomat::LoudRange loud;
        bool leadingSilence = false;
        bool recordedThroughFreeze = false;
    };

    // Keeps a resize or clear and the audio thread apart; see the class comment.
    class ScopedRingWrite;
    class ScopedAudioBlock;

    struct TransportState
    {
        bool playingNow = false;
        bool stoppedNow = false;
    };

    TransportState transportStep (int blockStart, bool captureOn);
    // Fills a block's classification in place (cheaper on the audio thread than returning it).
    void classifyBlock (const float* const* channels, int numChannels, int numSamples,
                        bool captureOn, bool playingNow, BlockClass& result);
    float copyIntoRing (const float* const* channels, int numChannels, int numSamples, int ringSize) noexcept;
    void captureBookkeeping (const quillomat::LoudRange& loud, int blockStart, int numSamples, int ringSize,
                             double sampleRate, bool playingNow, bool stoppedNow) noexcept;
    void completeTake (int endPosition, int ringSize) noexcept;
    void applyPendingCaptureReset() noexcept;

    std::unique_lock<std::mutex> tryHoldRing();
    void resizeRing();
    void emptyRing() noexcept;
    void resetRingPositions() noexcept;
    void takeRingPointers() noexcept;
    void readPreferences();
    void savePreferences();

    // Raw pointers into rollingBuffer for the audio thread, renewed on every sizing, so the
    // audio thread never touches the AudioBuffer object itself.
    std::array<float*, ringChannels> ringData {};

    // Counts the resizes and clears, each of which starts the ring's history afresh.
    std::atomic<juce::uint32> ringGeneration { 0 };

    // Inside a block past the busy check (see the class comment).
    std::atomic<bool> audioInBlock { false };

    // The span of the last completed take, both ends in one atomic so the window never sees
    // the start of one take with the end of another.
    std::atomic<std::uint64_t> completedTake { 0 };

    // Set by the message thread; the audio thread clears its own take state at its next block.
    std::atomic<bool> captureResetRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessor)
};
