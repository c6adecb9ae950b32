// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "WaveformEnvelope.h"
#include "engine/TakeFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace quillomat
{

// A take written as a file, a chunk at a time: a stretch of samples (the window's copy of the
// ring, or any buffer) in a channel mode and a format. "M" writes the mean of the two channels
// as one; "S" half their difference into both; "L+R" both as they are. A 32-bit float WAV keeps
// every sample as recorded; 24- and 16-bit WAV and 24-bit FLAC round them, clip them to full
// scale, and write silence for samples that are not numbers. A WAV of a take recorded while the
// host played carries a Broadcast Wave "bext" chunk with its place on the host's timeline.
//
// A take goes into the takes folder, made when it is missing, as "QuillomatExport.wav", then
// "QuillomatExport2.wav" and so on: always as a new file under the first free name, never
// through a link or over a file that is there, so two instances saving at once write two files.
// When the folder cannot be made or written, or the file cannot be written whole there (a full
// disk), the take goes into the temporary folder instead. A take counts as written only once
// every byte is synced to the disk and its header reads back as the take; a file that could
// not be written whole is removed, so it is never taken for the take. A short take is written
// at once on the calling thread; a long one on the exporter's own thread, whose progress the
// window shows.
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
        ChannelMode channelMode = ChannelMode::stereo;
        double sampleRate = 44100.0;
        TakeFormat format = TakeFormat::wavFloat32;
        std::optional<std::int64_t> timelineStart; // its first sample on the host's timeline

        int getNumFrames() const noexcept { return firstLength + secondLength; }
        int getNumOutputChannels() const noexcept;
    };

    // Which file a path names and what it held: a take's file is handed out again only while
    // its stamp is as it was when written (not removed, replaced by another, or changed).
    struct FileStamp
    {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modifiedNanoseconds = 0;

        bool operator== (const FileStamp&) const = default;
    };

    // The stamp of the regular file a path names, not following a link; none for anything else.
    static std::optional<FileStamp> stampOf (const juce::File&);

    TakeExporter();
    ~TakeExporter() override; // stops a write under way; its file is removed

    // Where the next take goes: the takes folder, made if it is missing, or the temporary
    // folder when the takes folder cannot be made or written.
    static juce::File folderFor (const juce::File& takesFolder);

    // Writes the take as a new file in folder now, or in the temporary folder when it cannot be
    // written whole there: the file written, once it is whole on the disk.
    static std::optional<juce::File> write (const Take&, const juce::File& folder);

    // Writes on the exporter's thread, as write() does. False, starting nothing, while a write
    // is under way.
    bool startWriting (const Take&, const juce::File& folder);
    bool isWriting() const { return isThreadRunning(); }
    float getProgress() const noexcept { return progress.load(); }
    void cancel() { signalThreadShouldExit(); }

    // Once a write on the thread has ended: the file it wrote, or an empty one when it failed
    // or was cancelled. Given once.
    std::optional<juce::File> takeOutcome();

private:
    void run() override;

    Take job;
    juce::File jobFolder;
    juce::File writtenFile;
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> finished { false };
};

} // namespace quillomat
