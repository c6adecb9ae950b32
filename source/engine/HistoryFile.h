// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_core/juce_core.h>

#include "CaptureMath.h"
#include "TimelineLog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillomat::history
{

// A history file: one instance's recording, kept on disk as the ring keeps it in memory, so it
// outlives a host that crashes or is killed.
//
// Layout, version 1 (all numbers little-endian):
//
//   [0, 16 KiB)        header slot A
//   [16 KiB, 32 KiB)   header slot B
//   [32 KiB, ...)      the audio: ringSamples frames of two interleaved 32-bit float samples.
//                      Position p (the ring's count of samples before it) lies at frame
//                      p mod ringSamples, as in the ring.
//
// A header slot, at these byte offsets (only the bytes in use are written and checked):
//     0  "QUILLHST"            8  version (u32)         12  bytes in use (u32)
//    16  sequence (u64)       24  state (u32: 0 recording, 1 closed)
//    28  channels (u32, 2)    32  sample rate (f64)     40  ringSamples (i64)
//    48  first position (i64): the oldest position the audio holds intact
//    56  end position (i64): one past the newest
//    64  started, 72 last written (i64, ms since 1970)
//    80  timeline points (u32)  84  takes (u32)
//    88  FNV-1a 64 of the bytes in use, these eight passed over
//    96  host name, 352 track name (256 bytes each, UTF-8, zero-padded)
//   608  takes: 16 of { start i64, end i64 }, unused ones zero
//   864  timeline points: up to 512 of { position i64, timeline i64, playing u32, 0 u32 };
//        the bytes in use end after the last
//
// The header is written to the two slots in turn, each with a higher sequence; a reader takes
// the valid slot of the higher sequence, so a header torn by a power cut leaves the one before.
// Before audio overwrites frames, a header saying the positions there are gone is written;
// after the audio, one that claims it. So, for a process that crashes or is killed (the kernel
// keeps every write it made), a header never claims audio that is not there. A power cut may
// leave the newest second or so inconsistent: the disk is synced every second, not after each
// header.
//
// Silence takes no space: the file starts sparse, and whole pages of exact zeros are punched
// out as holes rather than written.
//
// A live file is locked (flock, exclusive) by the process that writes it; the kernel drops the
// lock however that process ends. An unlocked file still in state "recording" was left by a
// host that ended unexpectedly.

inline constexpr int formatVersion = 1;
inline constexpr int slotBytes = 16384;
inline constexpr std::int64_t audioOffset = 2 * slotBytes;
inline constexpr int bytesPerFrame = 8;
inline constexpr int maxTimelinePoints = 512;
inline constexpr int maxTakes = 16;
inline constexpr int maxNameBytes = 255;
inline constexpr double maxSampleRate = 1.0e7;
inline constexpr std::int64_t maxTimelineMagnitude = (std::int64_t) 1 << 62;
inline constexpr const char* fileSuffix = ".qhist";

struct TimelinePoint
{
    std::int64_t position = 0;
    std::int64_t timeline = 0;
    bool playing = false;

    bool operator== (const TimelinePoint&) const = default;
};

struct Header
{
    enum class State : std::uint32_t
    {
        recording = 0,
        closed = 1
    };

    std::uint64_t sequence = 0;
    State state = State::recording;
    double sampleRate = 0.0;
    std::int64_t ringSamples = 0;
    std::int64_t firstPosition = 0, endPosition = 0;
    std::int64_t startedMs = 0, lastWrittenMs = 0;
    std::string host, track;
    std::vector<TimelinePoint> points; // oldest first
    std::vector<TakeSpan> takes;

    std::int64_t lengthInFrames() const noexcept { return endPosition - firstPosition; }

    // The host timeline's sample for a position, when it was recorded while the transport played.
    std::optional<std::int64_t> timelineAt (std::int64_t position) const { return timelineAmong (points, position); }
};

// A header this version writes and reads: a rate, a ring no longer than the plug-in's, the
// positions within one ring, and the timeline points in order, within the positions written.
// The writer checks what it is about to write by the same rule the reader checks what it read.
bool isSane (const Header&) noexcept;

// A header slot's bytes in use.
std::vector<std::uint8_t> encodeHeader (const Header&);

// The header a slot holds, or none (with why) when it is not one this version wrote whole.
std::optional<Header> decodeHeader (const std::uint8_t* slot, std::size_t size, std::string& why);

// "$XDG_DATA_HOME/Quillomat/history", by default "~/.local/share/Quillomat/history".
juce::File defaultFolder();

//==============================================================================
// One history file being written. Its own thread's: not shared.
class Writer
{
public:
    // Makes a new file in the folder (made if missing) for a recording, with the header (whose
    // sequence it advances): never through a link or over a file that is there, locked before
    // anyone can see it under its name. None, with why, when the folder or the file cannot be
    // made.
    static std::unique_ptr<Writer> create (const juce::File& folder, Header&, juce::String& why);

    ~Writer(); // closes the file, which lets go of the lock

    const juce::File& getFile() const noexcept { return file; }

    // Writes the header into the next slot (its sequence set here). False on a failed write.
    bool writeHeader (Header&);

    // Writes frames of positions [position, position + numFrames) from interleaved samples, at
    // most one ring's worth; pages of exact silence become holes. False on a failed write.
    bool writeFrames (std::int64_t position, const float* interleaved, int numFrames);

    // Starts putting what was written on the disk, without waiting for it: the next sync then
    // has little left to wait for.
    void startWriteBack();

    // Puts what was written on the disk. False on failure.
    bool sync();

    // The error of the last failed call, in plain words.
    const juce::String& getError() const noexcept { return error; }

private:
    Writer (int descriptor, juce::File, std::int64_t ringSamples);
    bool fail (const char* what);
    bool writeRun (std::int64_t frame, const float* interleaved, int numFrames, bool silent);

    int fd = -1;
    juce::File file;
    std::int64_t ringSamples = 0;
    bool holesWork = true;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (Writer)
};

//==============================================================================
// A history file opened to be read: its header checked, the audio read for what is intact.
class Reader
{
public:
    // None, with why in plain words, for a file that is not a history this version can read.
    static std::unique_ptr<Reader> open (const juce::File&, juce::String& why);
    ~Reader();

    const Header& getHeader() const noexcept { return header; }
    const juce::File& getFile() const noexcept { return file; }

    // Whether a process still writes it.
    bool isLive() const;

    // Frames [position, position + numFrames) into two channels; all of them must lie within
    // the header's first and end positions. False when the file cannot give them.
    bool readFrames (std::int64_t position, int numFrames, float* left, float* right) const;

private:
    Reader (int descriptor, juce::File, Header);

    int fd = -1;
    juce::File file;
    Header header;

    JUCE_DECLARE_NON_COPYABLE (Reader)
};

//==============================================================================
// The kept histories of a folder.
struct Entry
{
    enum class Status
    {
        live,               // its process still writes it
        closed,             // its instance ended normally
        endedUnexpectedly,  // its process ended without closing it
        unreadable          // not a history this version can read (why says so)
    };

    juce::String id; // the file's name without its suffix
    juce::File file;
    Status status = Status::unreadable;
    Header header;
    juce::String why;
    std::int64_t bytesOnDisk = 0;
    std::int64_t modifiedMs = 0;
};

const char* describe (Entry::Status) noexcept;

// Every history in the folder, newest first. Never follows links; never hangs on what is there.
std::vector<Entry> list (const juce::File& folder);

// Whether a history's process still writes it.
bool isLive (const juce::File&);

// Deletes a kept history; never a live one. False when it is live or could not be deleted.
bool remove (const juce::File&);

// Deletes the kept histories older than the days, then the oldest while all the histories
// together take more than maxBytes on disk. Live ones are never deleted (but count).
void prune (const juce::File& folder, int maxAgeDays, std::int64_t maxBytes, std::int64_t nowMs);

} // namespace quillomat::history
