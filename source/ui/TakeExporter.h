// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "WaveformEnvelope.h"

#include <array>
#include <atomic>
#include <optional>

namespace quillomat
{

// A take written as a 32-bit float WAV file, a chunk at a time: a stretch of samples (the
// window's copy of the ring, or any buffer) in a channel mode. "M" writes the mean of the two
// channels as one; "S" half their difference into both; "L+R" both as they are. A short take
// is written at once on the calling thread; a long one on the exporter's own thread, whose
// progress the window shows.
//
// Threads: the exporter's thread reads the take's samples and nothing else; whoever starts it
// leaves those samples as they are until isWriting() is false. The progress and the outcome
// are atomics the window reads from its timer.
class TakeExporter : private juce::Thread
{
public:
    // The samples of a take: firstLength from firstStart on, then secondLength from index 0 on
    // (a span that runs across the end of a ring).
    struct Take
    {
        std::array<const float*, 2> channels {};
        int numChannels = 0;
        int firstStart = 0;
        int firstLength = 0;
        int secondLength = 0;
        int channelMode = channelModeStereo;
        double sampleRate = 44100.0;

        int getNumFrames() const noexcept { return firstLength + secondLength; }
        int getNumOutputChannels() const noexcept;
    };

    TakeExporter();
    ~TakeExporter() override; // stops a write under way; its file is removed

    // The next free name in the temporary folder: "QuillomatExport.wav", then
    // "QuillomatExport2.wav" and so on.
    static juce::File nextExportFile();

    // Writes the take into file now. True only when the whole file was written and read back; a
    // file that could not be written whole is removed, so it is never taken for the take.
    static bool write (const Take&, const juce::File&);

    // Writes on the exporter's thread. False, starting nothing, while a write is under way.
    bool startWriting (const Take&, const juce::File&);
    bool isWriting() const { return isThreadRunning(); }
    float getProgress() const noexcept { return progress.load(); }
    void cancel() { signalThreadShouldExit(); }

    // Once a write on the thread has ended: the file it wrote, or an empty one when it failed
    // or was cancelled. Given once.
    std::optional<juce::File> takeOutcome();

private:
    void run() override;

    Take job;
    juce::File jobFile;
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> finished { false };
    std::atomic<bool> succeeded { false };
};

} // namespace quillomat
