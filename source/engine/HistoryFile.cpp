// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "HistoryFile.h"
#include "UserFolders.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillomat::history
{
// Header fields are copied with memcpy in the machine's own byte order, so the little-endian
// layout holds only where the machine is little-endian; anywhere else the build stops here.
static_assert (std::endian::native == std::endian::little, "the history file is written as the machine lays out numbers");

namespace
{
    constexpr char magic[8] = { 'Q', 'U', 'I', 'L', 'L', 'H', 'S', 'T' };
    // Byte offsets within a header slot, as in the layout: each name field is 256 bytes (96 to
    // 352, 352 to 608), and the takes fill exactly the space before the points.
    constexpr int checksumOffset = 88, hostOffset = 96, trackOffset = 352, takesOffset = 608, pointsOffset = 864;
    constexpr int pointBytes = 24, takeBytes = 16;
    // With 8 bytes per frame this is 512 frames per 4096-byte page, the unit writeFrames uses to
    // decide what may become a hole.
    constexpr int framesPerPage = 4096 / bytesPerFrame;

    // The takes end exactly where the points begin: 608 + 16 × 16 = 864.
    static_assert (takesOffset + maxTakes * takeBytes == pointsOffset);
    // A full header fits one slot: 864 + 512 × 24 = 13152 bytes, within 16384.
    static_assert (pointsOffset + maxTimelinePoints * pointBytes <= slotBytes);

    // memcpy lets a field sit at any byte offset, with no alignment needed at slot + offset.
    template <typename T>
    void put (std::uint8_t* slot, int offset, T value) noexcept { std::memcpy (slot + offset, &value, sizeof (T)); }

    template <typename T>
    T get (const std::uint8_t* slot, int offset) noexcept
    {
        T value;
        std::memcpy (&value, slot + offset, sizeof (T));
        return value;
    }

    // FNV-1a 64 of a header's bytes in use, its own field passed over.
    std::uint64_t checksum (const std::uint8_t* bytes, std::size_t used) noexcept
    {
        // The standard FNV-1a 64-bit offset basis; each byte is XORed in, then the hash is
        // multiplied by the FNV-1a 64-bit prime.
        std::uint64_t hash = 14695981039346656037ull;

        // Bytes 88 to 95 are skipped, so the checksum can be stored inside the range it covers and
        // gives the same result before and after it is put there.
        for (std::size_t i = 0; i < used; ++i)
            if (i < (std::size_t) checksumOffset || i >= (std::size_t) checksumOffset + 8)
                hash = (hash ^ bytes[i]) * 1099511628211ull;

        return hash;
    }

    // A name cut to whole UTF-8 characters that fit.
    void putName (std::uint8_t* slot, int offset, const std::string& name)
    {
        // Nothing is copied for a name that is not valid UTF-8, so its zero-filled field reads
        // back as an empty name.
        if (! juce::CharPointer_UTF8::isValidString (name.data(), (int) name.size()))
            return;

        // At most 255 bytes go into the 256-byte field, so at least one zero always ends the name.
        auto length = std::min<std::size_t> (name.size(), maxNameBytes);

        // Backs up while the cut would fall on a continuation byte (10xxxxxx). Example: 254 ASCII
        // bytes then a two-byte character gives size 256; the cut at 255 is a continuation byte,
        // so it moves to 254 and only the ASCII is kept.
        while (length > 0 && length < name.size() && (((unsigned char) name[length]) & 0xc0) == 0x80)
            --length;

        std::memcpy (slot + offset, name.data(), length);
    }

    // A name as written, without control characters; nothing when it is not UTF-8.
    std::string getName (const std::uint8_t* slot, int offset)
    {
        const auto* text = reinterpret_cast<const char*> (slot + offset);
        // Bounded by 255, so a field with no zero still stops inside its own bytes.
        const auto length = (int) strnlen (text, maxNameBytes);

        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        juce::String clean;

        // Walks whole characters up to the length or a zero and drops those below 0x20 and 0x7f
        // (DEL).
        for (auto c = juce::CharPointer_UTF8 (text); c.getAddress() < text + length && ! c.isEmpty();)
            if (const auto character = c.getAndAdvance(); character >= 0x20 && character != 0x7f)
                clean += character;

        return clean.toStdString();
    }

    // Compares bit patterns, not float values: -0.0 has its sign bit set and counts as not silent.
    // Only exact +0.0 samples pass.
    bool isAllZero (const float* samples, int count) noexcept
    {
        const auto* words = reinterpret_cast<const std::uint32_t*> (samples);
        std::uint32_t any = 0;

        for (int i = 0; i < count; ++i)
            any |= words[i];

        return any == 0;
    }

    // pwrite writes at an explicit offset and leaves the file position alone. An EINTR is retried,
    // and a short write continues from where it stopped.
    bool writeAll (int fd, const void* data, std::size_t size, std::int64_t offset) noexcept
    {
        const auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            const auto done = ::pwrite (fd, bytes, size, (off_t) offset);

            if (done < 0 && errno == EINTR)
                continue;

            if (done <= 0)
            {
                // A write that makes no progress would loop forever, so it ends the loop, with
                // ENOSPC set so fail() has a reason to report.
                if (done == 0)
                    errno = ENOSPC;

                return false;
            }

            bytes += done;
            size -= (std::size_t) done;
            offset += done;
        }

        return true;
    }

    // Same loop as writeAll; a read of zero bytes means the file ended before size bytes, and that
    // gives false.
    bool readAll (int fd, void* data, std::size_t size, std::int64_t offset) noexcept
    {
        auto* bytes = static_cast<char*> (data);

        while (size > 0)
        {
            const auto done = ::pread (fd, bytes, size, (off_t) offset);

            if (done < 0 && errno == EINTR)
                continue;

            if (done <= 0)
                return false;

            bytes += done;
            size -= (std::size_t) done;
            offset += done;
        }

        return true;
    }

    juce::String plainError (int code)
    {
        return juce::String (std::strerror (code));
    }

    // Opens a regular file for reading without following a link or hanging on a pipe.
    int openRegular (const juce::File& file)
    {
        // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps open() on a
        // FIFO from waiting for a writer. fstat then turns away anything that is not a regular
        // file.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return -1;

        struct stat info {};

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            // Sets errno so callers that report plainError(errno) give a reason instead of
            // whatever close left.
            errno = EINVAL;
            return -1;
        }

        return fd;
    }

    // Tries a shared lock without waiting. Success means no exclusive holder, and the lock is
    // dropped at once. Only EWOULDBLOCK counts as held; any other flock error reports not live.
    bool lockedElsewhere (int fd)
    {
        if (::flock (fd, LOCK_SH | LOCK_NB) == 0)
        {
            ::flock (fd, LOCK_UN);
            return false;
        }

        return errno == EWOULDBLOCK;
    }

    // The local time to the second, the process id, and a per-process counter. Two histories one
    // process makes within the same second still get different names.
    juce::String newName()
    {
        static std::atomic<int> counter { 0 };
        return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + "-" + juce::String ((int) ::getpid())
               + "-" + juce::String (++counter);
    }
} // namespace

//==============================================================================
bool isSane (const Header& h) noexcept
{
    // std::is_sorted with < accepts equal neighbours, so points may share a position. Every point
    // must lie in [0, endPosition] with a timeline magnitude below 2^62.
    const bool pointsInOrder = std::is_sorted (h.points.begin(), h.points.end(), [] (const auto& a, const auto& b) { return a.position < b.position; })
                               && std::all_of (h.points.begin(), h.points.end(), [&] (const auto& p)
                                               { return p.position >= 0 && p.position <= h.endPosition && std::abs (p.timeline) < maxTimelineMagnitude; });

    // The span may be at most one ring. Example: ringSamples 480000 and endPosition 1000000 allow
    // firstPosition from 520000 up to 1000000.
    return std::isfinite (h.sampleRate) && h.sampleRate > 0.0 && h.sampleRate <= maxSampleRate
           && h.ringSamples > 0 && h.ringSamples <= quillomat::maxRingSamples
           && h.firstPosition >= 0 && h.firstPosition <= h.endPosition && h.endPosition - h.firstPosition <= h.ringSamples
           && h.points.size() <= (std::size_t) maxTimelinePoints && h.takes.size() <= (std::size_t) maxTakes && pointsInOrder;
}

std::vector<std::uint8_t> encodeHeader (const Header& header)
{
    // The newest points and takes, when there are more than a slot holds.
    const auto numPoints = std::min<std::size_t> (header.points.size(), maxTimelinePoints);
    const auto numTakes = std::min<std::size_t> (header.takes.size(), maxTakes);
    // 864 bytes plus 24 per point; 10 points give 1104. The vector starts zeroed, so unused takes,
    // name padding and the checksum field are zero until set.
    const auto used = (std::size_t) pointsOffset + numPoints * pointBytes;

    std::vector<std::uint8_t> slot (used);
    auto* s = slot.data();
    std::memcpy (s, magic, sizeof (magic));
    put<std::uint32_t> (s, 8, formatVersion);
    put<std::uint32_t> (s, 12, (std::uint32_t) used);
    put<std::uint64_t> (s, 16, header.sequence);
    put<std::uint32_t> (s, 24, (std::uint32_t) header.state);
    // The channel count is always written as 2, and decodeHeader rejects any other value.
    put<std::uint32_t> (s, 28, 2);
    put<double> (s, 32, header.sampleRate);
    put<std::int64_t> (s, 40, header.ringSamples);
    put<std::int64_t> (s, 48, header.firstPosition);
    put<std::int64_t> (s, 56, header.endPosition);
    put<std::int64_t> (s, 64, header.startedMs);
    put<std::int64_t> (s, 72, header.lastWrittenMs);

    put<std::uint32_t> (s, 80, (std::uint32_t) numPoints);
    put<std::uint32_t> (s, 84, (std::uint32_t) numTakes);
    putName (s, hostOffset, header.host);
    putName (s, trackOffset, header.track);

    for (std::size_t i = 0; i < numPoints; ++i)
    {
        const auto& point = header.points[header.points.size() - numPoints + i];
        const int at = pointsOffset + (int) i * pointBytes;
        put<std::int64_t> (s, at, point.position);
        put<std::int64_t> (s, at + 8, point.timeline);
        put<std::uint32_t> (s, at + 16, point.playing ? 1u : 0u);
    }

    for (std::size_t i = 0; i < numTakes; ++i)
    {
        const auto& take = header.takes[header.takes.size() - numTakes + i];
        put<std::int64_t> (s, takesOffset + (int) i * takeBytes, take.start);
        put<std::int64_t> (s, takesOffset + (int) i * takeBytes + 8, take.end);
    }

    // The checksum goes in last, over the finished bytes.
    put<std::uint64_t> (s, checksumOffset, checksum (s, used));
    return slot;
}

std::optional<Header> decodeHeader (const std::uint8_t* s, std::size_t size, std::string& why)
{
    // The slot must cover the fixed part, up to offset 864, before any field is read.
    if (s == nullptr || size < (std::size_t) pointsOffset || std::memcmp (s, magic, sizeof (magic)) != 0)
    {
        why = "it is not a Quillomat history";
        return std::nullopt;
    }

    // The version is checked before anything else, so another layout's fields are never
    // interpreted as this one's.
    if (const auto version = get<std::uint32_t> (s, 8); version != formatVersion)
    {
        why = "it was written by another version of Quillomat (history version " + std::to_string (version) + ")";
        return std::nullopt;
    }

    // The bytes in use: the fixed part and the points it counts, within the slot.
    const auto used = (std::size_t) get<std::uint32_t> (s, 12);

    // The point count is bounded before it is used in the size. The bytes in use must then equal
    // exactly 864 + 24 × count and fit in the slot: 2 points need exactly 912. Only then is the
    // checksum compared over those bytes.
    if (get<std::uint32_t> (s, 80) > (std::uint32_t) maxTimelinePoints || used > size
        || used != (std::size_t) pointsOffset + get<std::uint32_t> (s, 80) * (std::size_t) pointBytes
        || get<std::uint64_t> (s, checksumOffset) != checksum (s, used))
    {
        why = "its header is damaged";
        return std::nullopt;
    }

    Header header;
    header.sequence = get<std::uint64_t> (s, 16);
    const auto state = get<std::uint32_t> (s, 24);
    header.sampleRate = get<double> (s, 32);
    header.ringSamples = get<std::int64_t> (s, 40);
    header.firstPosition = get<std::int64_t> (s, 48);
    header.endPosition = get<std::int64_t> (s, 56);
    header.startedMs = get<std::int64_t> (s, 64);
    header.lastWrittenMs = get<std::int64_t> (s, 72);
    const auto numPoints = get<std::uint32_t> (s, 80); // checked against the bytes in use above
    // Clamped so the loop stays inside the take area; a count above 16 is still rejected below.
    const auto numTakes = std::min<std::uint32_t> (get<std::uint32_t> (s, 84), maxTakes);
    // Any state other than 1 maps to recording here; values above 1 are rejected below.
    header.state = state == 1 ? Header::State::closed : Header::State::recording;
    header.host = getName (s, hostOffset);
    header.track = getName (s, trackOffset);

    for (std::uint32_t i = 0; i < numPoints; ++i)
    {
        const int at = pointsOffset + (int) i * pointBytes;
        header.points.push_back ({ get<std::int64_t> (s, at), get<std::int64_t> (s, at + 8), get<std::uint32_t> (s, at + 16) != 0 });
    }

    for (std::uint32_t i = 0; i < numTakes; ++i)
    {
        const TakeSpan take { get<std::int64_t> (s, takesOffset + (int) i * takeBytes), get<std::int64_t> (s, takesOffset + (int) i * takeBytes + 8) };

        // Takes with start not before end are dropped, not failed; this includes the zeroed unused
        // entries.
        if (take.start < take.end)
            header.takes.push_back (take);
    }

    // These checks run on the built header, so isSane judges it by the same rule Writer::create
    // applied before writing.
    if (state > 1 || get<std::uint32_t> (s, 28) != 2 || get<std::uint32_t> (s, 84) > (std::uint32_t) maxTakes || ! isSane (header))
    {
        why = "its header holds values no recording has";
        return std::nullopt;
    }

    return header;
}

juce::File defaultFolder()
{
    return userFolder ("XDG_DATA_HOME", ".local/share").getChildFile ("Quillomat").getChildFile ("history");
}

//==============================================================================
Writer::Writer (int descriptor, juce::File f, std::int64_t ring) : fd (descriptor), file (std::move (f)), ringSamples (ring) {}

Writer::~Writer()
{
    // Closing the descriptor also releases the exclusive flock taken in create.
    if (fd >= 0)
        ::close (fd);
}

std::unique_ptr<Writer> Writer::create (const juce::File& folder, Header& header, juce::String& why)
{
    // Checked before anything touches the disk, so a header the reader would reject never gets a
    // file.
    if (! isSane (header))
    {
        why = "the recording cannot be kept in a history (its rate or length is out of range)";
        return nullptr;
    }

    if (const auto made = makeFolder (folder); made.failed())
    {
        why = "the folder " + folder.getFullPathName() + " cannot be made: " + made.getErrorMessage();
        return nullptr;
    }

    // Made under a hidden name, locked, sized and given its header, and only then named as a
    // history: no one lists it before it is locked and whole.
    const auto name = newName();
    const auto hidden = folder.getChildFile ("." + name + ".new");
    // O_EXCL fails if the name exists, O_NOFOLLOW refuses a link, and mode 0600 leaves the file to
    // its owner.
    const int fd = ::open (hidden.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        why = "a file cannot be made in " + folder.getFullPathName() + ": " + plainError (errno);
        return nullptr;
    }

    // The writer owns the descriptor from here, so each early return below closes it.
    std::unique_ptr<Writer> writer (new Writer (fd, hidden, header.ringSamples));

    // The lock comes first. ftruncate sets the full size without writing data, so the file starts
    // sparse: a 480000-frame ring gives 32768 + 3840000 bytes. The header is written twice, with
    // sequences n+1 and n+2, so both slots decode.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate (fd, (off_t) (audioOffset + header.ringSamples * bytesPerFrame)) != 0
        || ! writer->writeHeader (header) || ! writer->writeHeader (header))
    {
        // The hidden file is unlinked, and destroying the writer closes it.
        why = "the history file cannot be written: " + plainError (errno);
        ::unlink (hidden.getFullPathName().toRawUTF8());
        return nullptr;
    }

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The first attempt uses the bare name, and later ones add "-1", "-2", and so on, up to
        // "-99".
        const auto named = folder.getChildFile (name + (attempt == 0 ? juce::String() : "-" + juce::String (attempt)) + fileSuffix);

        // link() never replaces a file that is there.
        if (::link (hidden.getFullPathName().toRawUTF8(), named.getFullPathName().toRawUTF8()) == 0)
        {
            ::unlink (hidden.getFullPathName().toRawUTF8());
            writer->file = named;
            return writer;
        }

        // Only a name that is taken is worth another try; any other link error ends the attempts.
        if (errno != EEXIST)
            break;
    }

    why = "the history file cannot be named: " + plainError (errno);
    ::unlink (hidden.getFullPathName().toRawUTF8());
    return nullptr;
}

bool Writer::fail (const char* what)
{
    // Returns false, so callers can write "ok || fail (...)" and return the result directly.
    error = juce::String (what) + ": " + plainError (errno);
    return false;
}

bool Writer::writeHeader (Header& header)
{
    // The sequence rises before encoding, so odd sequences go to slot B and even ones to slot A.
    // Each write lands in the slot not holding the previous header, which stays whole while this
    // one is written.
    ++header.sequence;
    // Only the bytes in use: a slot's unused end is never read.
    const auto slot = encodeHeader (header);
    return writeAll (fd, slot.data(), slot.size(), (std::int64_t) (header.sequence % 2) * slotBytes) || fail ("the history's header cannot be written");
}

bool Writer::writeRun (std::int64_t frame, const float* interleaved, int numFrames, bool silent)
{
    const auto offset = audioOffset + frame * bytesPerFrame;
    const auto bytes = (std::size_t) numFrames * bytesPerFrame;

    if (silent && holesWork)
    {
        // Punching with KEEP_SIZE frees the blocks without changing the file's length, and the
        // punched range reads back as zeros.
        if (::fallocate (fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, (off_t) offset, (off_t) bytes) == 0)
            return true;

        // Only EOPNOTSUPP falls back to writing; any other punch error is reported.
        if (errno != EOPNOTSUPP)
            return fail ("the history's silence cannot be written");

        holesWork = false; // this file system keeps no holes: silence is written as it is
    }

    return writeAll (fd, interleaved, bytes, offset) || fail ("the history's audio cannot be written");
}

bool Writer::writeFrames (std::int64_t position, const float* interleaved, int numFrames)
{
    // A call longer than the ring would overwrite its own frames, so only one ring's worth is
    // taken.
    numFrames = (int) std::min<std::int64_t> (numFrames, ringSamples);

    while (numFrames > 0)
    {
        // Runs of whole silent pages become holes; everything else is written.
        const auto frame = position % ringSamples;
        const auto toPageEnd = framesPerPage - frame % framesPerPage;
        const int piece = (int) std::min<std::int64_t> ({ (std::int64_t) numFrames, ringSamples - frame, toPageEnd });
        // Only a page-aligned full page may be silent; partial pages are always written as data.
        const bool wholePage = frame % framesPerPage == 0 && piece == framesPerPage;
        const bool silent = wholePage && isAllZero (interleaved, piece * 2);
        int run = piece;

        // After the first piece, frame + run is page-aligned, so the run grows by whole pages
        // while they match its silence, stopping at the ring's end. Example: 2048 zero frames from
        // frame 0 become one hole of four pages.
        while (run < numFrames && (frame + run) < ringSamples)
        {
            const int next = (int) std::min<std::int64_t> ({ (std::int64_t) (numFrames - run), ringSamples - (frame + run), (std::int64_t) framesPerPage });
            const bool nextSilent = next == framesPerPage && isAllZero (interleaved + run * 2, next * 2);

            if (nextSilent != silent)
                break;

            run += next;
        }

        // A run never crosses the ring's end; what follows wraps to frame 0 on the next pass.
        if (! writeRun (frame, interleaved, run, silent))
            return false;

        position += run;
        // Two floats per frame.
        interleaved += run * 2;
        numFrames -= run;
    }

    return true;
}

void Writer::startWriteBack()
{
    ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool Writer::sync()
{
    // fdatasync waits until the data, and the metadata needed to read it back, are on the disk.
    return ::fdatasync (fd) == 0 || fail ("the history cannot be put on the disk");
}

//==============================================================================
Reader::Reader (int descriptor, juce::File f, Header h) : fd (descriptor), file (std::move (f)), header (std::move (h)) {}

Reader::~Reader()
{
    if (fd >= 0)
        ::close (fd);
}

std::unique_ptr<Reader> Reader::open (const juce::File& file, juce::String& why)
{
    const int fd = openRegular (file);

    if (fd < 0)
    {
        why = "it cannot be opened: " + plainError (errno);
        return nullptr;
    }

    // Both slots are read in one call; a file shorter than 32768 bytes is turned away.
    std::vector<std::uint8_t> slots ((std::size_t) audioOffset);

    if (! readAll (fd, slots.data(), slots.size(), 0))
    {
        ::close (fd);
        why = "it is cut short before its audio";
        return nullptr;
    }

    std::optional<Header> best;
    std::string reason;

    // Each slot is decoded on its own, and the valid one with the higher sequence wins. When both
    // fail, the second slot's reason is reported.
    for (int i = 0; i < 2; ++i)
    {
        std::string slotWhy;
        auto header = decodeHeader (slots.data() + i * slotBytes, slotBytes, slotWhy);

        if (! header.has_value())
            reason = slotWhy;
        else if (! best.has_value() || header->sequence > best->sequence)
            best = std::move (header);
    }

    if (! best.has_value())
    {
        ::close (fd);
        why = reason;
        return nullptr;
    }

    // A file cut short keeps the newest positions whose frames it still holds, if any.
    struct stat info {};
    ::fstat (fd, &info);
    // Frames the file's length still covers, never below zero.
    const auto framesHeld = std::max<std::int64_t> (0, ((std::int64_t) info.st_size - audioOffset) / bytesPerFrame);

    // Only when the file is shorter than a full ring and claims at least one position.
    if (framesHeld < best->ringSamples && best->endPosition > best->firstPosition)
    {
        // The ring frame of the newest position. Example: ring 1000, 600 frames held, end 2300
        // gives frame 299. That is held, so firstPosition becomes at least 2000, and positions
        // 2000 to 2299 map to frames 0 to 299.
        const auto newestFrame = (best->endPosition - 1) % best->ringSamples;

        if (newestFrame >= framesHeld)
        {
            ::close (fd);
            why = "it is cut short";
            return nullptr;
        }

        best->firstPosition = std::max (best->firstPosition, best->endPosition - (newestFrame + 1));
    }

    return std::unique_ptr<Reader> (new Reader (fd, file, std::move (*best)));
}

// Probes the lock through this reader's own descriptor.
bool Reader::isLive() const { return lockedElsewhere (fd); }

bool Reader::readFrames (std::int64_t position, int numFrames, float* left, float* right) const
{
    // The whole range must be within the header's positions; zero frames inside them gives true.
    if (numFrames < 0 || position < header.firstPosition || position + numFrames > header.endPosition)
        return false;

    std::vector<float> frames;

    while (numFrames > 0)
    {
        const auto frame = position % header.ringSamples;
        // Pieces stop at the ring's end, where reading wraps to frame 0, and at 65536 frames, so
        // the buffer stays under 512 KiB.
        const int piece = (int) std::min<std::int64_t> ({ (std::int64_t) numFrames, header.ringSamples - frame, (std::int64_t) 65536 });
        frames.resize ((std::size_t) piece * 2);

        // Punched holes read back as zeros, so silence needs no special case here.
        if (! readAll (fd, frames.data(), frames.size() * sizeof (float), audioOffset + frame * bytesPerFrame))
            return false;

        for (int i = 0; i < piece; ++i)
        {
            left[i] = frames[(std::size_t) i * 2];
            right[i] = frames[(std::size_t) i * 2 + 1];
        }

        left += piece;
        right += piece;
        position += piece;
        numFrames -= piece;
    }

    return true;
}

//==============================================================================
const char* describe (Entry::Status status) noexcept
{
    switch (status)
    {
        case Entry::Status::live: return "live";
        case Entry::Status::closed: return "closed";
        case Entry::Status::endedUnexpectedly: return "ended unexpectedly";
        // Falls through to "unreadable", as does any value the switch does not name.
        case Entry::Status::unreadable: break;
    }

    return "unreadable";
}

bool isLive (const juce::File& file)
{
    const int fd = openRegular (file);

    // A file that cannot be opened is reported as not live.
    if (fd < 0)
        return false;

    const bool live = lockedElsewhere (fd);
    ::close (fd);
    return live;
}

std::vector<Entry> list (const juce::File& folder)
{
    std::vector<Entry> entries;
    DIR* directory = ::opendir (folder.getFullPathName().toRawUTF8());

    // A folder that cannot be opened gives an empty list.
    if (directory == nullptr)
        return entries;

    while (const auto* item = ::readdir (directory))
    {
        const juce::String name (juce::CharPointer_UTF8 (item->d_name));

        // Hidden names, including ".name.new" files still being made, and other suffixes are
        // skipped.
        if (name.startsWithChar ('.') || ! name.endsWith (fileSuffix))
            continue;

        Entry entry;
        entry.file = folder.getChildFile (name);
        entry.id = name.dropLastCharacters ((int) std::strlen (fileSuffix));

        struct stat info {};

        // lstat does not follow a link, so a link named like a history is skipped here.
        if (::lstat (entry.file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue; // links and anything else are not ours

        // st_blocks counts 512-byte blocks actually allocated, so punched silence adds nothing.
        entry.bytesOnDisk = (std::int64_t) info.st_blocks * 512;
        entry.modifiedMs = (std::int64_t) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;

        if (auto reader = Reader::open (entry.file, entry.why))
        {
            entry.header = reader->getHeader();

            // The lock decides live before the state does; an unlocked file still marked recording
            // is endedUnexpectedly.
            if (reader->isLive())
                entry.status = Entry::Status::live;
            else
                entry.status = entry.header.state == Header::State::closed ? Entry::Status::closed : Entry::Status::endedUnexpectedly;
        }
        else
        {
            // A locked file that cannot be read yet is still shown as live rather than unreadable.
            entry.status = isLive (entry.file) ? Entry::Status::live : Entry::Status::unreadable;
        }

        entries.push_back (std::move (entry));
    }

    ::closedir (directory);

    // Newest first: by when each began (an unreadable one by when it last changed).
    const auto began = [] (const Entry& e) { return e.status == Entry::Status::unreadable ? e.modifiedMs : e.header.startedMs; };
    // A stable sort keeps directory order among entries with the same time.
    std::stable_sort (entries.begin(), entries.end(), [&] (const Entry& a, const Entry& b) { return began (a) > began (b); });
    return entries;
}

bool remove (const juce::File& file)
{
    const int fd = openRegular (file);

    if (fd < 0)
        return false;

    // Held while the name goes, so no process takes the file up in between.
    const bool removed = ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
    ::close (fd);
    return removed;
}

void prune (const juce::File& folder, int maxAgeDays, std::int64_t maxBytes, std::int64_t nowMs)
{
    auto entries = list (folder);
    // maxAgeDays × 86400000 ms before now; 30 days gives 2592000000 ms.
    const auto oldest = nowMs - (std::int64_t) maxAgeDays * 24 * 3600 * 1000;
    // The later of the header's last-write time and the file's modification time, so an unreadable
    // entry, whose header stays zero, goes by its modification time.
    const auto lastWritten = [] (const Entry& e) { return std::max (e.header.lastWrittenMs, e.modifiedMs); };
    std::int64_t total = 0;

    // Live entries are counted too, so they use up the byte budget even though they are never
    // removed.
    for (const auto& entry : entries)
        total += entry.bytesOnDisk;

    // The least recently written first.
    std::stable_sort (entries.begin(), entries.end(), [&] (const Entry& a, const Entry& b) { return lastWritten (a) < lastWritten (b); });

    // Oldest first: each non-live entry goes if it is past the age limit or the total is still
    // over budget. The total drops only when the removal succeeds.
    for (const auto& entry : entries)
        if (entry.status != Entry::Status::live && (lastWritten (entry) < oldest || total > maxBytes) && remove (entry.file))
            total -= entry.bytesOnDisk;

    // Hidden files a process left while it made a history (a minute old: never one being made).
    if (DIR* directory = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* item = ::readdir (directory))
        {
            const juce::String name (juce::CharPointer_UTF8 (item->d_name));
            const auto file = folder.getChildFile (name);
            struct stat info {};

            // A hidden ".new" regular file is unlinked only when it is over a minute old and no
            // process holds its lock.
            if (name.startsWithChar ('.') && name.endsWith (".new") && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0
                && S_ISREG (info.st_mode) && (std::int64_t) info.st_mtim.tv_sec * 1000 < nowMs - 60000 && ! isLive (file))
                ::unlink (file.getFullPathName().toRawUTF8());
        }

        ::closedir (directory);
    }
}

} // namespace quillomat::history
