// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeExporter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <functional>

namespace quillomat
{
namespace
{
// The writer interleaves each call's samples in a buffer of their size: chunks keep that, and
// the samples read for them, small.
constexpr int chunkFrames = 65536;

// Fills chunk with count frames of the take from offset on, in its channel mode.
void readChunk (const TakeExporter::Take& take, juce::AudioBuffer<float>& chunk, int offset, int count)
{
    for (int c = 0; c < take.numChannels; ++c)
    {
        float* out = chunk.getWritePointer (c);
        const float* in = take.channels[(size_t) c];

        for (int done = 0; done < count;)
        {
            const int at = offset + done;
            const bool inFirst = at < take.firstLength;
            const int n = inFirst ? std::min (count - done, take.firstLength - at) : count - done;
            const int from = inFirst ? take.firstStart + at : at - take.firstLength;
            std::copy (in + from, in + from + n, out + done);
            done += n;
        }
    }

    // "M" writes the mean of the channels into the first, which is written alone; "S" half
    // their difference into both (silence for a take of one channel); "L+R" leaves them be.
    float* l = chunk.getWritePointer (0);
    float* r = chunk.getWritePointer (take.numChannels - 1);

    if (take.numChannels == 1)
    {
        if (take.channelMode == channelModeSide)
            juce::FloatVectorOperations::clear (l, count);

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        if (take.channelMode == channelModeMid)
            l[i] = (l[i] + r[i]) * 0.5f;
        else if (take.channelMode == channelModeSide)
            l[i] = r[i] = (l[i] - r[i]) * 0.5f;
    }
}

bool isInteger (TakeFormat format) noexcept
{
    return format != TakeFormat::wavFloat32;
}

// Integer formats hold no infinities or NaN: full scale for the first, silence for the second.
void makeWritableAsIntegers (juce::AudioBuffer<float>& chunk, int channels, int count)
{
    for (int c = 0; c < channels; ++c)
    {
        float* samples = chunk.getWritePointer (c);

        for (int i = 0; i < count; ++i)
            samples[i] = std::isnan (samples[i]) ? 0.0f : juce::jlimit (-1.0f, 1.0f, samples[i]);
    }
}

// The count frames of the take from offset on, in its channel mode: straight from the take's
// memory when they lie there as they are written (both channels, or one, as they are, on one
// side of the ring's end, as floats), otherwise made up in chunk.
std::array<const float*, 2> framesToWrite (const TakeExporter::Take& take, juce::AudioBuffer<float>& chunk, int offset, int count)
{
    const bool asRecorded = take.channelMode == channelModeStereo || (take.numChannels == 1 && take.channelMode == channelModeMid);
    const bool onOneSide = offset >= take.firstLength || offset + count <= take.firstLength;

    if (asRecorded && onOneSide && ! isInteger (take.format))
    {
        const int from = offset < take.firstLength ? take.firstStart + offset : offset - take.firstLength;
        return { take.channels[0] + from, take.channels[(size_t) take.numChannels - 1] + from };
    }

    readChunk (take, chunk, offset, count);

    if (isInteger (take.format))
        makeWritableAsIntegers (chunk, take.numChannels, count);

    return { chunk.getReadPointer (0), chunk.getReadPointer (take.numChannels - 1) };
}

std::unique_ptr<juce::AudioFormat> audioFormatFor (TakeFormat format)
{
    if (format == TakeFormat::flac24)
        return std::make_unique<juce::FlacAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

// A WAV of a take with a place on the host's timeline says where, as a Broadcast Wave file.
juce::StringPairArray metadataFor (const TakeExporter::Take& take)
{
    if (! take.timelineStart.has_value() || take.format == TakeFormat::flac24)
        return {};

    return juce::WavAudioFormat::createBWAVMetadata ("Quillomat take", "Quillomat", {}, juce::Time::getCurrentTime(),
                                                     *take.timelineStart, {});
}

// The last buffered bytes and the header go out only as the file closes, where a full disk is
// not reported: the file is read back before a write counts as done.
bool readsBackAsWritten (const juce::File& file, const TakeExporter::Take& take)
{
    const auto format = audioFormatFor (take.format);
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
    const int frames = take.getNumFrames(), channels = take.getNumOutputChannels();

    if (reader == nullptr || reader->lengthInSamples != frames || (int) reader->numChannels != channels)
        return false;

    const auto bytesPerSample = infoOf (take.format).bitsPerSample / 8;
    return take.format == TakeFormat::flac24 || file.getSize() >= (juce::int64) frames * channels * bytesPerSample;
}

// Writes the take a chunk at a time; keepGoing hears the share done after each chunk and
// stops the write by returning false.
bool writeTake (const TakeExporter::Take& take, const juce::File& file, const std::function<bool (float)>& keepGoing)
{
    const int frames = take.getNumFrames();
    const int outputChannels = take.getNumOutputChannels();

    if (frames <= 0 || take.numChannels <= 0 || take.numChannels > 2)
        return false;

    bool written = false;

    if (auto stream = file.createOutputStream (32768); stream != nullptr && stream->getStatus().wasOk())
    {
        std::unique_ptr<juce::OutputStream> output (std::move (stream));
        const auto format = audioFormatFor (take.format);
        const int bits = infoOf (take.format).bitsPerSample;
        const int flacCompression = 5; // libFLAC's own default

        if (std::unique_ptr<juce::AudioFormatWriter> writer { format->createWriterFor (
                output.get(), take.sampleRate, (unsigned int) outputChannels, bits, metadataFor (take),
                take.format == TakeFormat::flac24 ? flacCompression : 0) })
        {
            output.release(); // the writer owns the stream now
            juce::AudioBuffer<float> chunk (take.numChannels, std::min (frames, chunkFrames));
            written = true;

            for (int done = 0; done < frames && written;)
            {
                // A chunk ends at the ring's end, so that it can be written from where it lies.
                const int toEnd = done < take.firstLength ? take.firstLength - done : frames - done;
                const int count = std::min ({ chunkFrames, frames - done, toEnd });
                const auto channels = framesToWrite (take, chunk, done, count);
                done += count;
                written = writer->writeFromFloatArrays (channels.data(), outputChannels, count)
                          && keepGoing ((float) done / (float) frames);
            }
        }
    }

    written = written && readsBackAsWritten (file, take);

    if (! written)
        file.deleteFile();

    return written;
}

juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::File nextFileIn (const juce::File& folder, TakeFormat format)
{
    const auto extension = infoOf (format).extension;
    return folder.getNonexistentChildFile ("QuillomatExport", juce::String (extension.data(), extension.size()), false);
}

bool canWriteIn (const juce::File& folder)
{
    // Making a folder that is already there succeeds; a file in its place does not.
    return folder.createDirectory().wasOk() && folder.isDirectory() && folder.hasWriteAccess();
}

// Writes into file, and when that fails (but was not stopped) into the temporary folder.
std::optional<juce::File> writeSomewhere (const TakeExporter::Take& take, const juce::File& file,
                                          const std::function<bool (float)>& keepGoing, const std::function<bool()>& stopped)
{
    if (writeTake (take, file, keepGoing))
        return file;

    if (stopped() || file.getParentDirectory() == temporaryFolder() || ! canWriteIn (temporaryFolder()))
        return std::nullopt;

    const auto fallback = nextFileIn (temporaryFolder(), take.format);

    if (writeTake (take, fallback, keepGoing))
        return fallback;

    return std::nullopt;
}
} // namespace

int TakeExporter::Take::getNumOutputChannels() const noexcept
{
    return channelMode == channelModeMid ? 1 : numChannels;
}

//==============================================================================
TakeExporter::TakeExporter() : juce::Thread ("Quillomat export") {}

TakeExporter::~TakeExporter()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

juce::File TakeExporter::placeFor (const juce::File& takesFolder, TakeFormat format)
{
    return nextFileIn (canWriteIn (takesFolder) ? takesFolder : temporaryFolder(), format);
}

std::optional<juce::File> TakeExporter::write (const Take& take, const juce::File& file)
{
    return writeSomewhere (take, file, [] (float) { return true; }, [] { return false; });
}

bool TakeExporter::startWriting (const Take& take, const juce::File& file)
{
    if (isThreadRunning())
        return false;

    job = take;
    jobFile = file;
    progress.store (0.0f);
    finished.store (false);
    return startThread();
}

void TakeExporter::run()
{
    const auto outcome = writeSomewhere (
        job, jobFile,
        [this] (float done)
        {
            progress.store (done);
            return ! threadShouldExit();
        },
        [this] { return threadShouldExit(); });

    // Read by the message thread only once finished is set.
    jobFile = outcome.value_or (juce::File());
    succeeded.store (outcome.has_value());
    finished.store (true);
}

std::optional<juce::File> TakeExporter::takeOutcome()
{
    if (isThreadRunning() || ! finished.exchange (false))
        return std::nullopt;

    return succeeded.load() ? jobFile : juce::File();
}

} // namespace quillomat
