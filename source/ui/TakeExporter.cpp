// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeExporter.h"
#include "engine/UserFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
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

// A sample as an integer writer takes it, full scale the whole int range: integer formats hold
// no NaN (silence instead) and nothing past full scale (full scale instead); the rest is rounded
// as JUCE's own conversion from floats rounds, so the files are as they were.
int toFullScaleInt (float s) noexcept
{
    constexpr double scale = std::numeric_limits<int>::max();

    return s != s      ? 0
         : s <= -1.0f ? std::numeric_limits<int>::min()
         : s >= 1.0f  ? std::numeric_limits<int>::max()
                      : juce::roundToInt (scale * (double) s);
}

#if defined(__SSE2__)
// Four samples as toFullScaleInt makes them: the same products in doubles, rounded to the
// nearest (ties to even) as roundToInt's rounding is, with NaN and the samples past full scale
// chosen in afterwards.
__m128i fourFullScaleInts (__m128 s) noexcept
{
    const __m128d scale = _mm_set1_pd (std::numeric_limits<int>::max());
    const __m128i low = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_cvtps_pd (s), scale));
    const __m128i high = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (s, s)), scale));
    const __m128i rounded = _mm_unpacklo_epi64 (low, high);
    const __m128i over = _mm_castps_si128 (_mm_cmpge_ps (s, _mm_set1_ps (1.0f)));
    const __m128i under = _mm_castps_si128 (_mm_cmple_ps (s, _mm_set1_ps (-1.0f)));
    const __m128i isNumber = _mm_castps_si128 (_mm_cmpord_ps (s, s));
    const __m128i clipped = _mm_or_si128 (_mm_and_si128 (over, _mm_set1_epi32 (std::numeric_limits<int>::max())),
                                          _mm_and_si128 (under, _mm_set1_epi32 (std::numeric_limits<int>::min())));
    const __m128i chosen = _mm_or_si128 (_mm_andnot_si128 (_mm_or_si128 (over, under), rounded), clipped);
    return _mm_and_si128 (chosen, isNumber);
}
#endif

// toFullScaleInt over count samples, four at a time where SSE2 is there.
void toFullScaleInts (const float* in, int* out, int count) noexcept
{
    int i = 0;

   #if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), fourFullScaleInts (_mm_loadu_ps (in + i)));
   #endif

    for (; i < count; ++i)
        out[i] = toFullScaleInt (in[i]);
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

// Full-scale ints as a WAV holds them: interleaved, little-endian, each the top bytesPerSample
// bytes of its int, as JUCE's writer packs them. A frame is put together in one word and stored
// whole, the next frame's store overwriting what lies past it: out has room for 8 bytes past the
// last frame.
template <int bytesPerSample, int numChannels>
void packInterleaved (const std::array<const int*, 3>& channels, int count, std::uint8_t* out) noexcept
{
    static_assert (std::endian::native == std::endian::little, "a frame's word is stored as it lies in memory");
    static_assert (bytesPerSample * numChannels <= 8, "a frame fits a word");
    constexpr int shift = 32 - 8 * bytesPerSample;
    constexpr std::uint64_t mask = (std::uint64_t { 1 } << (8 * bytesPerSample)) - 1;

    for (int i = 0; i < count; ++i, out += bytesPerSample * numChannels)
    {
        std::uint64_t frame = 0;

        for (int c = 0; c < numChannels; ++c)
            frame |= ((std::uint64_t) (std::uint32_t) (channels[(size_t) c][i] >> shift) & mask) << (8 * bytesPerSample * c);

        std::memcpy (out, &frame, sizeof (frame));
    }
}

// A 24-bit WAV's samples from full-scale ints.
void packInterleaved24 (const std::array<const int*, 3>& channels, int numChannels, int count, std::uint8_t* out) noexcept
{
    if (numChannels == 1)
        packInterleaved<3, 1> (channels, count, out);
    else
        packInterleaved<3, 2> (channels, count, out);
}

// A 16-bit WAV's samples, the top two bytes of each full-scale int, interleaved, straight from
// the floats: eight samples a step where SSE2 is there, with no pass through ints in memory.
void packInterleaved16 (const std::array<const float*, 2>& frames, int numChannels, int count, std::uint8_t* out) noexcept
{
    static_assert (std::endian::native == std::endian::little, "samples are stored as they lie in memory");
    const float* l = frames[0];
    const float* r = frames[1];
    int i = 0;

   #if defined(__SSE2__)
    const auto top16 = [] (const float* in) { return _mm_srai_epi32 (fourFullScaleInts (_mm_loadu_ps (in)), 16); };

    if (numChannels == 2)
    {
        // A frame is one 32-bit word, left in its low half.
        for (; i + 4 <= count; i += 4)
        {
            const __m128i words = _mm_or_si128 (_mm_and_si128 (top16 (l + i), _mm_set1_epi32 (0xffff)), _mm_slli_epi32 (top16 (r + i), 16));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4 * i), words);
        }
    }
    else
    {
        // Each value already fits 16 bits, so the saturating pack only narrows.
        for (; i + 8 <= count; i += 8)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 2 * i), _mm_packs_epi32 (top16 (l + i), top16 (l + i + 4)));
    }
   #endif

    for (; i < count; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            const auto sample = (std::int16_t) (toFullScaleInt (frames[(size_t) c][i]) >> 16);
            std::memcpy (out + 2 * (i * numChannels + c), &sample, sizeof (sample));
        }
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

        startWritingOut();
        return ! failed;
    }

    // Starts the disk on what has piled up, without waiting for it: the disk then writes while
    // the next samples are converted, and the sync at the end finds little left to do.
    void startWritingOut()
    {
        constexpr std::int64_t enough = 8 << 20;

        if (length - writtenOutTo < enough)
            return;

       #if defined(__linux__)
        ::sync_file_range (fd, writtenOutTo, length - writtenOutTo, SYNC_FILE_RANGE_WRITE);
       #endif
        writtenOutTo = length;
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
    std::int64_t position = 0, length = 0, writtenOutTo = 0;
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

using KeepGoing = std::function<bool (float)>;

// Hands writeChunk the take's frames a chunk at a time, each ending at the ring's end so that it
// can be written from where it lies; keepGoing hears the share done after each and stops the
// write by returning false. False when a chunk's write failed or the write was stopped.
template <typename WriteChunk>
bool writeInChunks (const TakeExporter::Take& take, WriteChunk&& writeChunk, const KeepGoing& keepGoing)
{
    const int frames = take.getNumFrames();
    juce::AudioBuffer<float> chunk (take.numChannels, std::min (frames, chunkFrames));

    for (int done = 0; done < frames;)
    {
        const int toEnd = done < take.firstLength ? take.firstLength - done : frames - done;
        const int count = std::min ({ chunkFrames, frames - done, toEnd });
        const auto channels = framesToWrite (take, chunk, done, count);
        done += count;

        if (! writeChunk (channels, count) || ! keepGoing ((float) done / (float) frames))
            return false;
    }

    return true;
}

// Writes the take through JUCE's writer for its format, which finishes the file (its header, its
// last frames) as it goes.
bool writeThroughJuce (const TakeExporter::Take& take, NewTakeFile& file, const KeepGoing& keepGoing)
{
    const int outputChannels = take.getNumOutputChannels();
    const int flacCompression = 5; // libFLAC's own default
    const auto format = audioFormatFor (take.format);
    auto stream = std::make_unique<NewTakeFile::Stream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer { format->createWriterFor (
        stream.get(), take.sampleRate, (unsigned int) outputChannels, infoOf (take.format).bitsPerSample, metadataFor (take),
        take.format == TakeFormat::flac24 ? flacCompression : 0) };

    if (writer == nullptr)
        return false;

    stream.release(); // the writer's now
    std::vector<int> ints (isInteger (take.format) ? 2 * (size_t) std::min (take.getNumFrames(), chunkFrames) : 0);

    // Integers are handed over whole chunks at a time: JUCE's own conversion from floats hands
    // the writer a few thousand frames a call, each a write of its own.
    return writeInChunks (
        take,
        [&] (const std::array<const float*, 2>& channels, int count)
        {
            return isInteger (take.format) ? writer->write (asInts (channels, ints, outputChannels, count).data(), count)
                                           : writer->writeFromFloatArrays (channels.data(), outputChannels, count);
        },
        keepGoing);
}

// The header JUCE's WAV writer gives a take's file before any frame is in it, which ends with
// the data chunk's own header; empty should it give none, or one laid out otherwise.
juce::MemoryBlock emptyWavHeader (const TakeExporter::Take& take)
{
    juce::MemoryBlock header;
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::MemoryOutputStream> (header, false);

    // The writer writes the header as it is made and again as it goes, with the stream it owns.
    if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (
            stream.get(), take.sampleRate, (unsigned int) take.getNumOutputChannels(), infoOf (take.format).bitsPerSample,
            metadataFor (take), 0) })
        stream.release();
    else
        return {};

    const auto size = header.getSize();
    const bool endsWithData = size >= 12 && std::memcmp (static_cast<const char*> (header.getData()) + size - 8, "data", 4) == 0;
    return endsWithData ? header : juce::MemoryBlock();
}

std::uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + at);
}

// An integer WAV, byte for byte as JUCE's writer writes it, with its samples converted several
// at a time and packed a frame or more a store, a few times faster than JUCE's writer packs
// them. The file starts with the header JUCE gives an empty file; its two lengths (the RIFF
// chunk's at byte 4, and the data chunk's in the header's last four bytes, the data chunk's own
// header) are then set for the data written, padded to an even length as RIFF chunks are. Only
// for data whose lengths fit the header's 32 bits with room to spare (a ring's takes always do):
// larger takes go through JUCE's writer, which can make an RF64 file of them.
class PackedWav
{
public:
    // The header of the take's file, for the takes written here: none for the others, or should
    // JUCE's header not be laid out as this expects.
    static std::optional<juce::MemoryBlock> headerFor (const TakeExporter::Take& take)
    {
        if ((take.format != TakeFormat::wav24 && take.format != TakeFormat::wav16)
            || dataBytesOf (take) >= (std::uint64_t) std::numeric_limits<std::int32_t>::max())
            return std::nullopt;

        auto header = emptyWavHeader (take);
        return header.isEmpty() ? std::nullopt : std::optional (std::move (header));
    }

    static bool write (const TakeExporter::Take& take, const juce::MemoryBlock& header, juce::OutputStream& out,
                       const KeepGoing& keepGoing)
    {
        const int outputChannels = take.getNumOutputChannels();
        const int bytesPerFrame = outputChannels * bytesPerSampleOf (take);
        const auto dataBytes = dataBytesOf (take);
        const auto padding = dataBytes & 1;
        const auto riffBytes = readLittleEndian32 (header, 4) + dataBytes + padding;
        const auto framesPerChunk = (size_t) std::min (take.getNumFrames(), chunkFrames);
        std::vector<int> ints (take.format == TakeFormat::wav24 ? 2 * framesPerChunk : 0);
        std::vector<std::uint8_t> packed (framesPerChunk * (size_t) bytesPerFrame + sizeof (std::uint64_t));

        const auto writeChunk = [&] (const std::array<const float*, 2>& channels, int count)
        {
            if (take.format == TakeFormat::wav24)
                packInterleaved24 (asInts (channels, ints, outputChannels, count), outputChannels, count, packed.data());
            else
                packInterleaved16 (channels, outputChannels, count, packed.data());

            return out.write (packed.data(), (size_t) count * (size_t) bytesPerFrame);
        };

        return out.write (header.getData(), header.getSize()) && writeInChunks (take, writeChunk, keepGoing)
               && (padding == 0 || out.writeByte (0)) && out.setPosition (4) && out.writeInt ((int) riffBytes)
               && out.setPosition ((juce::int64) header.getSize() - 4) && out.writeInt ((int) dataBytes);
    }

private:
    static int bytesPerSampleOf (const TakeExporter::Take& take) { return infoOf (take.format).bitsPerSample / 8; }

    static std::uint64_t dataBytesOf (const TakeExporter::Take& take)
    {
        return (std::uint64_t) take.getNumFrames() * (std::uint64_t) take.getNumOutputChannels() * (std::uint64_t) bytesPerSampleOf (take);
    }
};

// Writes the take into a new file in folder; keepGoing hears the share done after each chunk
// and stops the write by returning false. The file, once every byte of it is on the disk; a
// file not written whole is removed.
std::optional<juce::File> writeTake (const TakeExporter::Take& take, const juce::File& folder, const KeepGoing& keepGoing)
{
    if (take.getNumFrames() <= 0 || take.numChannels <= 0 || take.numChannels > 2)
        return std::nullopt;

    const auto file = NewTakeFile::createIn (folder, take.format);

    if (file == nullptr)
        return std::nullopt;

    NewTakeFile::Stream stream (*file);
    const auto packedHeader = PackedWav::headerFor (take);
    const bool written = (packedHeader.has_value() ? PackedWav::write (take, *packedHeader, stream, keepGoing)
                                                   : writeThroughJuce (take, *file, keepGoing))
                         && file->isOnDisk() && readsBackAsWritten (file->getFile(), take);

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
std::optional<juce::File> writeSomewhere (const TakeExporter::Take& take, const juce::File& folder, const KeepGoing& keepGoing,
                                          const std::function<bool()>& stopped)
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
