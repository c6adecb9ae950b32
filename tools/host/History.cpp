// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "History.h"
#include "Checks.h"
#include "Loading.h"

#include "engine/HistoryFile.h"
#include "engine/TakeFormat.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quillomat::host
{
namespace
{
    juce::String when (std::int64_t ms)
    {
        // juce::Time takes milliseconds since the epoch and formats in local time.
        return juce::Time (ms).formatted ("%Y-%m-%d %H:%M:%S");
    }

    // A name as the history holds it (without control characters), or "-".
    juce::String field (const std::string& text)
    {
        // A dash keeps an empty name from leaving an empty tab-separated column.
        return text.empty() ? juce::String ("-") : juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    // Makes the file as a new one, never through a link or over a file that is there.
    bool createNew (const juce::File& file)
    {
        // O_EXCL fails if anything is at the path and O_NOFOLLOW refuses a final symlink; the file
        // is closed at once and opened again later for writing; 0644 is still reduced by the
        // umask.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return fd >= 0 && ::close (fd) == 0;
    }

    bool syncToDisk (const juce::File& file)
    {
        // Reopens read-only just to fsync; false if either the open or the fsync fails, and the
        // descriptor is closed either way.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync (fd) == 0;

        if (fd >= 0)
            ::close (fd);

        return synced;
    }

    // A host's state choosing a five-minute ring.
    juce::MemoryBlock fiveMinuteState()
    {
        // Only bufferSeconds is set.
        juce::XmlElement state ("QuillomatState");
        state.setAttribute ("bufferSeconds", 300.0);
        return hostStateFromPluginState (state);
    }

    // SIGTERM ends a record run as its end would.
    std::atomic<bool> stopAsked { false };
    // Only sets the flag; the loop reads it between blocks, so the block in progress is finished
    // first.
    void askToStop (int) { stopAsked = true; }
} // namespace

// Every instance is loaded and set playing before any audio is fed; one failed load returns false
// with nothing fed.
bool runRecord (const juce::String& bundlePath, double seconds, int instances, double speed, double resizeAfterSeconds, Report& report)
{
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;

    for (int i = 0; i < instances; ++i)
    {
        juce::String error;
        auto plugin = loadPlugin (bundlePath, error);

        if (plugin == nullptr)
        {
            report.check (false, "load " + bundlePath + ": " + error);
            return false;
        }

        plugin->playHead.playing = true;
        plugins.push_back (std::move (plugin));
    }

    constexpr int blockSize = 480;
    // fed moves in whole blocks, so the last block can go past total: with total 1000, blocks
    // start at 0, 480 and 960, and 1440 samples are fed.
    const auto total = (std::int64_t) (seconds * hostSampleRate);
    // -1 is never a value of fed, so no resize happens when none was asked for.
    const auto resizeAt = resizeAfterSeconds > 0.0 ? (std::int64_t) (resizeAfterSeconds * hostSampleRate) : (std::int64_t) -1;
    auto due = std::chrono::steady_clock::now();
    // One block's worth of time at the chosen speed: at 48 kHz and speed 2, 480 / 96000 s is 5 ms.
    const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> ((double) blockSize / (hostSampleRate * speed)));
    // One buffer is reused for all instances and blocks.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::signal (SIGTERM, askToStop);
    std::int64_t fed = 0;

    for (; fed < total && ! stopAsked; fed += blockSize)
    {
        if (fed == resizeAt)
        {
            const auto state = fiveMinuteState();

            for (auto& plugin : plugins)
                plugin->instance->setStateInformation (state.getData(), (int) state.getSize());

            std::cout << "resized at " << fed << std::endl;
        }

        for (auto& plugin : plugins)
        {
            // Refilled for each instance because the previous one processed the buffer in place.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, support::numberedSample (c, fed + i));

            // Every instance sees the same timeline position for the same block.
            plugin->playHead.samplePosition = recordTimelineStart + fed;
            plugin->instance->processBlock (block, midi);
        }

        // std::endl flushes, so a process reading the output sees each block as soon as it is fed.
        std::cout << "fed " << fed + blockSize << std::endl;

        // Paced as a sound card would pace it, sped up as asked. Held up by a busy machine, it
        // goes on at its pace from then, as a sound card does, not in a burst that catches up.
        due = std::max (due + blockTime, std::chrono::steady_clock::now());
        std::this_thread::sleep_until (due);
    }

    report.info ("fed " + juce::String (fed) + " samples to " + juce::String (instances) + " instances");
    return true;
}

bool runHistoryList (const juce::File& folder, Report&)
{
    for (const auto& entry : history::list (folder))
    {
        const auto& h = entry.header;

        // One that cannot be read (a live one too) says why, without a header's fields.
        if (entry.why.isNotEmpty())
        {
            std::cout << entry.id << '\t' << history::describe (entry.status) << '\t' << entry.why << std::endl;
            continue;
        }

        // Length in seconds is frames over rate with three decimals, e.g. 144000 frames at 48000
        // Hz prints 3.000 s.
        std::cout << entry.id << '\t' << history::describe (entry.status) << '\t' << when (h.startedMs) << '\t' << when (h.lastWrittenMs)
                  << '\t' << field (h.host) << '\t' << field (h.track) << '\t'
                  << juce::String ((double) h.lengthInFrames() / h.sampleRate, 3) << " s\t" << juce::String (h.sampleRate, 0) << " Hz"
                  << std::endl;
    }

    return true;
}

bool runHistoryExport (const juce::File& folder, const juce::String& id, const juce::File& destination,
                       const juce::String& formatKey, Report& report)
{
    // Only formats whose extension is .wav are taken.
    const auto format = takeFormatForKey (formatKey.toStdString());

    if (! format.has_value() || infoOf (*format).extension != std::string_view (".wav"))
    {
        report.check (false, "the format " + formatKey + " is not a WAV take format (wav-float32, wav-24, wav-16)");
        return false;
    }

    // Keeps the file named below directly inside the folder: no separators, and no name beginning
    // with a dot, such as "..".
    if (id.isEmpty() || id.containsAnyOf ("/\\") || id.startsWithChar ('.'))
    {
        report.check (false, "no history is called " + id);
        return false;
    }

    juce::String why;
    const auto reader = history::Reader::open (folder.getChildFile (id + history::fileSuffix), why);

    if (reader == nullptr)
    {
        report.check (false, "history " + id + " cannot be read: " + why);
        return false;
    }

    const auto& header = reader->getHeader();
    // With no position, or a negative one, metadata stays empty, and the closing message relies on
    // that before reading *timeline.
    const auto timeline = header.timelineAt (header.firstPosition);
    juce::StringPairArray metadata;

    // A take that starts before the timeline's zero carries no place on it.
    if (timeline.has_value() && *timeline >= 0)
        metadata = juce::WavAudioFormat::createBWAVMetadata ("Quillomat history " + id, "Quillomat", {}, juce::Time (header.startedMs), *timeline, {});

    // The file is made new before JUCE opens it, so an existing file or link is never written
    // through; errno is read straight after the failed call.
    if (! createNew (destination))
    {
        report.check (false, destination.getFullPathName() + " cannot be made as a new file (" + juce::String (std::strerror (errno))
                                 + "): anything there is left as it is");
        return false;
    }

    std::unique_ptr<juce::FileOutputStream> stream (destination.createOutputStream());

    if (stream == nullptr || stream->failedToOpen())
    {
        report.check (false, destination.getFullPathName() + " cannot be written");
        return false;
    }

    juce::WavAudioFormat wav;
    // The writer is given the raw stream and takes it over only on success; until release, the
    // unique_ptr still owns it on every failure path.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), header.sampleRate, 2, infoOf (*format).bitsPerSample, metadata, 0));

    if (writer == nullptr)
    {
        report.check (false, "no WAV writer for " + formatKey);
        return false;
    }

    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> chunk (2, 65536);
    // 24- and 16-bit formats count as integer; wav-float32 keeps non-finite values as they are.
    const bool integer = infoOf (*format).bitsPerSample < 32;
    bool ok = true;

    for (auto position = header.firstPosition; position < header.endPosition && ok;)
    {
        // Chunks of up to 65536 frames: 150000 frames go as 65536, 65536 and 18928.
        const int n = (int) std::min<std::int64_t> (65536, header.endPosition - position);
        ok = reader->readFrames (position, n, chunk.getWritePointer (0), chunk.getWritePointer (1));

        // An integer file has no number for what is not one: silence, as a take's file has.
        for (int c = 0; c < 2 && integer; ++c)
            for (float* sample = chunk.getWritePointer (c); sample < chunk.getWritePointer (c) + n; ++sample)
                *sample = std::isfinite (*sample) ? *sample : 0.0f;

        ok = ok && writer->writeFromAudioSampleBuffer (chunk, 0, n);
        position += n;
    }

    // Flush runs even after a failure, since ok is on the right; destroying the writer finishes
    // and closes the file before it is synced.
    ok = writer->flush() && ok;
    writer.reset();
    ok = ok && syncToDisk (destination);

    if (! ok)
    {
        // Any failure removes the partly written file this run created.
        destination.deleteFile();
        report.check (false, "history " + id + " could not be written whole to " + destination.getFullPathName());
        return false;
    }

    report.check (true, "history " + id + ": " + juce::String (header.lengthInFrames()) + " frames at " + juce::String (header.sampleRate, 0)
                            + " Hz to " + destination.getFullPathName()
                            + (metadata.size() > 0 ? ", from timeline sample " + juce::String (*timeline) : juce::String (", with no place on the timeline")));
    return true;
}

} // namespace quillomat::host
