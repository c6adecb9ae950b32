// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeExporter.h"
#include "engine/UserFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (take.channelMode == ChannelMode::side)
            juce::FloatVectorOperations::clear (l, count);

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        if (take.channelMode == ChannelMode::mid)
            l[i] = (l[i] + r[i]) * 0.5f;
        else if (take.channelMode == ChannelMode::side)
            l[i] = r[i] = (l[i] - r[i]) * 0.5f;
    }
}

bool isInteger (TakeFormat format) noexcept
{
    return format != TakeFormat::wavFloat32;
}

// The count frames of the take from offset on, in its channel mode: straight from the take's
// memory when they lie there as they are written (both channels, or one, as they are, on one
// side of the ring's end), otherwise made up in chunk.
std::array<const float*, 2> framesToWrite (const TakeExporter::Take& take, juce::AudioBuffer<float>& chunk, int offset, int count)
{
    const bool asRecorded = take.channelMode == ChannelMode::stereo || (take.numChannels == 1 && take.channelMode == ChannelMode::mid);
    const bool onOneSide = offset >= take.firstLength || offset + count <= take.firstLength;

    if (asRecorded && onOneSide)
    {
        const int from = offset < take.firstLength ? take.firstStart + offset : offset - take.firstLength;
        return { take.channels[0] + from, take.channels[(size_t) take.numChannels - 1] + from };
    }

    readChunk (take, chunk, offset, count);
    return { chunk.getReadPointer (0), chunk.getReadPointer (take.numChannels - 1) };
}

// Samples as an integer writer takes them, full scale the whole int range, in one pass: integer
// formats hold no NaN (silence instead) and nothing past full scale (full scale instead); the
// rest is rounded as JUCE's own conversion from floats rounds, so the files are as they were.
void toFullScaleInts (const float* in, int* out, int count) noexcept
{
    constexpr double scale = std::numeric_limits<int>::max();

    for (int i = 0; i < count; ++i)
    {
        const float s = in[i];
        out[i] = s != s      ? 0
               : s <= -1.0f ? std::numeric_limits<int>::min()
               : s >= 1.0f  ? std::numeric_limits<int>::max()
                            : juce::roundToInt (scale * (double) s);
    }
}

// The output channels of frames as ints in ints (a channel's room each), null-terminated as an
// integer writer takes them.
std::array<const int*, 3> asInts (const std::array<const float*, 2>& frames, std::vector<int>& ints, int outputChannels, int count)
{
    const auto room = ints.size() / 2;
    std::array<const int*, 3> channels {};

    for (int c = 0; c < outputChannels; ++c)
    {
        toFullScaleInts (frames[(size_t) c], ints.data() + (size_t) c * room, count);
        channels[(size_t) c] = ints.data() + (size_t) c * room;
    }

    return channels;
}

std::unique_ptr<juce::AudioFormat> audioFormatFor (TakeFormat format)
{
    if (format == TakeFormat::flac24)
        return std::make_unique<juce::FlacAudioFormat>();

    return std::make_unique<juce::WavAudioFormat>();
}

// A WAV of a take with a place on the host's timeline says where, as a Broadcast Wave file.
// The chunk's time reference counts from the timeline's zero: a take that began before it (a
// count-in) has no place the chunk can hold, and gets none rather than a wrong one.
juce::StringPairArray metadataFor (const TakeExporter::Take& take)
{
    if (! take.timelineStart.has_value() || *take.timelineStart < 0 || take.format == TakeFormat::flac24)
        return {};

    return juce::WavAudioFormat::createBWAVMetadata ("Quillomat take", "Quillomat", {}, juce::Time::getCurrentTime(),
                                                     *take.timelineStart, {});
}

// A take's file, made by us as a new file: never opened through a link and never over a file
// that is already there (another instance's take, or anything the user keeps there), and
// removed only while it is still the file we made. Every write is checked, so a full disk is
// never taken for a take written whole.
class NewTakeFile
{
public:
    // The first free name in folder: "QuillomatExport.wav", "QuillomatExport2.wav" and so on.
    static std::unique_ptr<NewTakeFile> createIn (const juce::File& folder, TakeFormat format)
    {
        constexpr int namesTried = 10000;
        const auto extension = infoOf (format).extension;
        const juce::String suffix (extension.data(), extension.size());

        for (int n = 1; n <= namesTried; ++n)
        {
            const auto file = folder.getChildFile ("QuillomatExport" + (n > 1 ? juce::String (n) : juce::String()) + suffix);
            int fd;

            do
                fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            while (fd < 0 && errno == EINTR);

            if (fd >= 0)
                return std::unique_ptr<NewTakeFile> (new NewTakeFile (fd, file));

            if (errno != EEXIST)
                return nullptr;
        }

        return nullptr;
    }

    ~NewTakeFile() { ::close (fd); }

    const juce::File& getFile() const noexcept { return file; }

    // Every byte written is on the disk: no write failed, the data is synced, and the file is as
    // long as what was written. Its name is synced too, where the file system can sync a folder.
    bool isOnDisk()
    {
        struct stat info {};

        if (failed || ::fdatasync (fd) != 0 || ::fstat (fd, &info) != 0 || (std::int64_t) info.st_size != length)
            return false;

        if (const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            folder >= 0)
        {
            ::fsync (folder);
            ::close (folder);
        }

        return true;
    }

    // Removes the file, unless what its name points at is no longer the file we made.
    void remove()
    {
        struct stat ours {}, named {};

        if (::fstat (fd, &ours) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0 && ours.st_dev == named.st_dev
            && ours.st_ino == named.st_ino)
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    // A stream writing into the file, for a writer to own; the file outlives it.
    class Stream : public juce::OutputStream
    {
    public:
        explicit Stream (NewTakeFile& f) : owner (f) {}

        void flush() override {}
        bool setPosition (juce::int64 newPosition) override { return owner.seek (newPosition); }
        juce::int64 getPosition() override { return owner.position; }
        bool write (const void* data, size_t numBytes) override { return owner.write (data, numBytes); }

    private:
        NewTakeFile& owner;
    };

private:
    NewTakeFile (int descriptor, juce::File f) : fd (descriptor), file (std::move (f)) {}

    bool write (const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const char*> (data);

        while (numBytes > 0 && ! failed)
        {
            const auto done = ::pwrite (fd, bytes, numBytes, (off_t) position);

            if (done < 0 && errno == EINTR)
                continue;

            if (done <= 0)
                failed = true;
            else
            {
                bytes += done;
                numBytes -= (size_t) done;
                position += done;
                length = std::max (length, position);
            }
        }

        return ! failed;
    }

    bool seek (juce::int64 newPosition)
    {
        if (newPosition < 0 || newPosition > length)
            return false;

        position = newPosition;
        return true;
    }

    const int fd;
    const juce::File file;
    std::int64_t position = 0, length = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (NewTakeFile)
};

// What the writer put in the header agrees with the take: a WAV's data chunk or a FLAC's
// frame count says every frame, in the take's channels.
bool readsBackAsWritten (const juce::File& file, const TakeExporter::Take& take)
{
    const auto format = audioFormatFor (take.format);
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr && reader->lengthInSamples == take.getNumFrames() && (int) reader->numChannels == take.getNumOutputChannels();
}

// Writes the take a chunk at a time into a new file in folder; keepGoing hears the share done
// after each chunk and stops the write by returning false. The file, once every byte of it is
// on the disk; a file not written whole is removed.
std::optional<juce::File> writeTake (const TakeExporter::Take& take, const juce::File& folder, const std::function<bool (float)>& keepGoing)
{
    const int frames = take.getNumFrames();
    const int outputChannels = take.getNumOutputChannels();

    if (frames <= 0 || take.numChannels <= 0 || take.numChannels > 2)
        return std::nullopt;

    const auto file = NewTakeFile::createIn (folder, take.format);

    if (file == nullptr)
        return std::nullopt;

    bool written = false;
    const auto format = audioFormatFor (take.format);
    const int bits = infoOf (take.format).bitsPerSample;
    const int flacCompression = 5; // libFLAC's own default
    auto stream = std::make_unique<NewTakeFile::Stream> (*file);

    // The writer owns the stream, and finishes the file (its header, its last frames) as it goes.
    if (std::unique_ptr<juce::AudioFormatWriter> writer { format->createWriterFor (
            stream.get(), take.sampleRate, (unsigned int) outputChannels, bits, metadataFor (take),
            take.format == TakeFormat::flac24 ? flacCompression : 0) })
    {
        stream.release();
        juce::AudioBuffer<float> chunk (take.numChannels, std::min (frames, chunkFrames));
        std::vector<int> ints (isInteger (take.format) ? 2 * (size_t) chunk.getNumSamples() : 0);
        written = true;

        for (int done = 0; done < frames && written;)
        {
            // A chunk ends at the ring's end, so that it can be written from where it lies.
            const int toEnd = done < take.firstLength ? take.firstLength - done : frames - done;
            const int count = std::min ({ chunkFrames, frames - done, toEnd });
            const auto channels = framesToWrite (take, chunk, done, count);
            done += count;

            // Integers are handed over whole chunks at a time: JUCE's own conversion from floats
            // hands the writer a few thousand frames a call, each a write of its own.
            written = (isInteger (take.format) ? writer->write (asInts (channels, ints, outputChannels, count).data(), count)
                                               : writer->writeFromFloatArrays (channels.data(), outputChannels, count))
                      && keepGoing ((float) done / (float) frames);
        }
    }

    written = written && file->isOnDisk() && readsBackAsWritten (file->getFile(), take);

    if (! written)
    {
        file->remove();
        return std::nullopt;
    }

    return file->getFile();
}

juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

bool canWriteIn (const juce::File& folder)
{
    // Making a folder that is already there succeeds; a file in its place does not.
    return makeFolder (folder).wasOk() && folder.hasWriteAccess();
}

// Writes into folder, and when that fails (but was not stopped) into the temporary folder.
std::optional<juce::File> writeSomewhere (const TakeExporter::Take& take, const juce::File& folder,
                                          const std::function<bool (float)>& keepGoing, const std::function<bool()>& stopped)
{
    if (const auto file = writeTake (take, folder, keepGoing))
        return file;

    if (stopped() || folder == temporaryFolder() || ! canWriteIn (temporaryFolder()))
        return std::nullopt;

    return writeTake (take, temporaryFolder(), keepGoing);
}
} // namespace

int TakeExporter::Take::getNumOutputChannels() const noexcept
{
    return channelMode == ChannelMode::mid ? 1 : numChannels;
}

//==============================================================================
TakeExporter::TakeExporter() : juce::Thread ("Quillomat export") {}

TakeExporter::~TakeExporter()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

std::optional<TakeExporter::FileStamp> TakeExporter::stampOf (const juce::File& file)
{
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    return FileStamp { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino, (std::int64_t) info.st_size,
                       (std::int64_t) info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec };
}

juce::File TakeExporter::folderFor (const juce::File& takesFolder)
{
    return canWriteIn (takesFolder) ? takesFolder : temporaryFolder();
}

std::optional<juce::File> TakeExporter::write (const Take& take, const juce::File& folder)
{
    return writeSomewhere (take, folder, [] (float) { return true; }, [] { return false; });
}

bool TakeExporter::startWriting (const Take& take, const juce::File& folder)
{
    if (isThreadRunning())
        return false;

    job = take;
    jobFolder = folder;
    progress.store (0.0f);
    finished.store (false);
    return startThread();
}

void TakeExporter::run()
{
    const auto outcome = writeSomewhere (
        job, jobFolder,
        [this] (float done)
        {
            progress.store (done);
            return ! threadShouldExit();
        },
        [this] { return threadShouldExit(); });

    // Read by the message thread only once finished is set; empty when the write failed.
    writtenFile = outcome.value_or (juce::File());
    finished.store (true);
}

std::optional<juce::File> TakeExporter::takeOutcome()
{
    if (isThreadRunning() || ! finished.exchange (false))
        return std::nullopt;

    return writtenFile;
}

} // namespace quillomat
