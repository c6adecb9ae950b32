// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "BackgroundMemory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <optional>

namespace quillomat
{

// The rolling recording: two channels of float samples that the audio thread writes block by
// block and that the window copies out of.
//
// Positions. A sample's position counts the samples written before it since the ring was last
// sized or cleared. Position p lies at ring index p mod size until position p + size overwrites
// it. Each sizing or clearing starts a new recording, with a new generation number.
//
// Threads and hand-overs:
//  - write() runs on the audio thread inside a writable Block. It never locks, allocates or waits.
//  - Sizing and clearing run on the message thread or a host's thread. They take sizeMutex, raise
//    busy and then wait until the audio thread has left any block that started before. The audio
//    thread raises inBlock before it reads busy, so either its block sees the sizing and keeps
//    out, or the sizing waits for the block to end. Only the sizing side ever waits. The old ring's
//    memory is given back, and the new one's made resident, on BackgroundMemory's thread; the
//    new ring comes from the system zeroed and the sizing never writes it.
//  - Copies try sizeMutex, shared, and give up if a sizing holds it, so no sizing releases memory
//    under them. Copies share it with each other: the window's copy and the history's writer
//    never turn each other away.
//  - Samples are stored with release and loaded with acquire ordering (plain moves on x86,
//    where the audio thread stores four in one), so copies may read while the audio thread
//    records. After a block's samples are in place the audio thread publishes the written
//    count (release); every sample below it is complete.
//    Before it writes a block it notes how far the block reaches (claimed). A copy reads claimed
//    after its samples: any sample it read that a newer block had already overwritten lies
//    below claimed - size, so the copy knows which of its samples are certainly the recording's.
class CaptureRing
{
public:
    static constexpr int numChannels = 2;

    CaptureRing() = default;
    ~CaptureRing();

    //==============================================================================
    // Sizing: never on the audio thread.

    // Sizes the ring for this many samples per channel and empties it, starting a new recording
    // at sampleRate (0 when unknown). False when the memory cannot be had: there is then no ring
    // until the next sizing.
    bool resize (int samplesPerChannel, double sampleRate = 0.0);

    // Empties the ring without resizing it, starting a new recording.
    void clear();

    // Keeps the audio thread and the copies out of the ring while it exists, as a sizing does.
    class Hold
    {
    public:
        explicit Hold (CaptureRing&);
        ~Hold();

    private:
        CaptureRing& ring;
        std::lock_guard<std::shared_mutex> lock;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    //==============================================================================
    // The audio thread.

    // The audio thread's presence in the ring for the length of one block.
    class Block
    {
    public:
        explicit Block (CaptureRing&) noexcept;
        ~Block();

        // No sizing or clearing is under way, so the block may look at and write the ring.
        bool isWritable() const noexcept { return writable; }

    private:
        CaptureRing& ring;
        bool writable = false;

        JUCE_DECLARE_NON_COPYABLE (Block)
    };

    // With Playback Capture off the recorded history starts at the first block holding a sample
    // above the leading-silence level: true for the blocks before it. In a writable block.
    bool isLeadingSilence (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Writes a block at the write position and advances it. A block that does not count is
    // written as silence and leaves the recorded count and the level as they are. A block longer
    // than the ring keeps its newest samples; a ring channel the block lacks records silence.
    // Returns the ring index the block starts at. In a writable block, with a ring.
    int write (const float* const* channels, int numChannels, int numSamples, bool counts) noexcept;

    //==============================================================================
    // Any thread.

    int getNumSamples() const noexcept { return size.load(); }
    int getWritePosition() const noexcept;
    std::int64_t getWrittenSamples() const noexcept { return written.load (std::memory_order_acquire); } // the next sample's position
    int getValidSamples() const noexcept;
    bool isFull() const noexcept;
    float getLevel() const noexcept; // the last recorded block's RMS, or 0 for one the meter can't show
    juce::uint32 getGeneration() const noexcept { return generation.load(); }

    // What a copy needs to know of the ring, read together.
    struct State
    {
        int numSamples = 0;    // capacity per channel
        int numChannels = 0;   // 0 without a ring
        int validSamples = 0;  // recorded samples, at most the capacity
        int writePosition = 0; // ring index of the next sample
        std::int64_t writtenSamples = 0;
        juce::uint32 generation = 0;
        double sampleRate = 0.0; // the recording's (0 when unknown)
    };

    State getState() const noexcept;

    //==============================================================================
    // Copies: any thread but the audio thread. They never wait.

    enum class CopyResult
    {
        copied,
        busy, // the ring is held: try again later
        gone  // the ring holds another recording now, or none
    };

    struct Copy
    {
        CopyResult result = CopyResult::busy;
        std::int64_t intactFrom = 0; // positions from here on are certainly the recording's
        double sampleRate = 0.0;     // the recording's, when copied (0 when unknown)
    };

    // Copies positions [from, to) of the given recording into dest, shaped like the ring, at
    // their ring indices; to must not lie beyond the written count and from no more than one
    // ring below it. Samples below intactFrom may have been overwritten while they were read.
    Copy tryCopyPositions (juce::uint32 recording, std::int64_t from, std::int64_t to, juce::AudioBuffer<float>& dest) const;

    // The same into the start of two channels of at least to - from samples each: position
    // from at index 0.
    Copy tryReadPositions (juce::uint32 recording, std::int64_t from, std::int64_t to, float* const* dest) const;

private:
    std::shared_lock<std::shared_mutex> tryLock() const;

    // Copies [from, to) of a recording, each ring span to where destinationOf (position) says.
    template <typename DestinationOf>
    Copy tryCopy (juce::uint32 recording, std::int64_t from, std::int64_t to, DestinationOf&& destinationOf) const;
    void empty() noexcept;
    bool allocate (int samples);

    juce::AudioBuffer<float> storage;
    std::array<float*, numChannels> data {}; // what the audio thread writes through
    int writeIndex = 0; // the audio thread's: ring index of the next sample, set anew while held
    juce::SharedResourcePointer<BackgroundMemory> memory;

    std::atomic<int> size { 0 };
    std::atomic<std::int64_t> written { 0 };
    std::atomic<std::int64_t> claimed { 0 };
    std::atomic<int> valid { 0 };
    // The last recorded block's sum of squares (its bits, high) and sample count (low), read
    // together; the level is worked out from them off the audio thread.
    std::atomic<std::uint64_t> lastBlockSquares { 0 };
    std::atomic<bool> seenAudio { false };
    std::atomic<juce::uint32> generation { 0 };
    std::atomic<double> sampleRate { 0.0 }; // the recording's: set with the generation, while held

    std::atomic<bool> busy { false };
    std::atomic<bool> inBlock { false };
    mutable std::shared_mutex sizeMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureRing)
};

} // namespace quillomat
