// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "BackgroundMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace quillomat
{
namespace
{
// Warmed a piece at a time, so that memory to give back, another range or a stop is taken up
// soon, with a millisecond's rest after each: a ring warmed flat out takes the memory bus and
// the process's memory map from the window's paint just after a length is chosen (a 48 ms first
// step, against 18 ms paced), and paced it still runs hundreds of times ahead of the audio.
constexpr std::size_t pieceBytes = 1 << 20;
constexpr int restAfterPieceMs = 1;

// Given back a piece at a time, so that no other thread waits long to map memory.
constexpr std::uintptr_t droppedPieceBytes = 2 << 20;
} // namespace

BackgroundMemory::BackgroundMemory() : juce::Thread ("Quillomat mem") {}

BackgroundMemory::~BackgroundMemory()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void BackgroundMemory::release (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return;

    const auto* first = reinterpret_cast<const char*> (buffer.getReadPointer (0));
    const auto* last = reinterpret_cast<const char*> (buffer.getReadPointer (buffer.getNumChannels() - 1) + buffer.getNumSamples());

    try
    {
        const std::lock_guard<std::mutex> guard (lock);

        // What is left to warm of this buffer goes with it.
        toWarm.erase (std::remove_if (toWarm.begin(), toWarm.end(), [&] (const Range& r) { return r.start < last && r.end > first; }),
                      toWarm.end());
        toRelease.push_back (std::move (buffer));
    }
    catch (const std::bad_alloc&)
    {
        // No room to queue it: given back here, at once.
    }

    buffer = juce::AudioBuffer<float>();

    if (! wake())
        releaseHere();
}

void BackgroundMemory::warm (const void* start, std::size_t bytes)
{
    try
    {
        const std::lock_guard<std::mutex> guard (lock);
        toWarm.push_back ({ static_cast<const char*> (start), static_cast<const char*> (start) + bytes });
    }
    catch (const std::bad_alloc&)
    {
        return; // left to fault in as it is written
    }

    wake();
}

// Starts the thread if need be and tells it of new work: false when it cannot run.
bool BackgroundMemory::wake()
{
    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
        return false;

    notify();
    return true;
}

// Without the thread, what waits is given back on the caller's, and nothing is warmed.
void BackgroundMemory::releaseHere()
{
    std::vector<juce::AudioBuffer<float>> here;
    const std::lock_guard<std::mutex> guard (lock);
    std::swap (here, toRelease);
    toWarm.clear();
    here.clear();
    released.notify_all();
}

bool BackgroundMemory::isIdle() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return toRelease.empty() && toWarm.empty() && ! releasing && ! warming;
}

void BackgroundMemory::waitUntilReleased()
{
    if (! isThreadRunning())
        releaseHere();

    std::unique_lock<std::mutex> guard (lock);
    released.wait (guard, [this] { return toRelease.empty() && ! releasing; });
}

void BackgroundMemory::run()
{
    std::vector<juce::AudioBuffer<float>> giving;

    while (! threadShouldExit())
    {
        Range piece;
        {
            const std::lock_guard<std::mutex> guard (lock);
            std::swap (giving, toRelease);
            releasing = ! giving.empty();
            warming = false;

            // Memory to give back goes first; then a piece of the first range to warm, whose
            // rest goes to the back of the queue.
            if (! releasing && ! toWarm.empty())
            {
                auto range = toWarm.front();
                toWarm.pop_front();
                piece = { range.start, range.start + std::min<std::size_t> (pieceBytes, (std::size_t) (range.end - range.start)) };

                if (piece.end < range.end)
                    toWarm.push_back ({ piece.end, range.end });

                warming = true;
            }
        }

        if (releasing)
        {
            for (const auto& buffer : giving)
                dropPages (buffer);

            giving.clear(); // keeps its capacity: the next swap hands it back to the queue
            const std::lock_guard<std::mutex> guard (lock);
            releasing = false;
            released.notify_all();
            continue;
        }

        if (piece.start == nullptr)
        {
            wait (-1);
            continue;
        }

        warmPiece (piece);
        wait (restAfterPieceMs);
    }
}

// Gives the buffer's whole pages back to the kernel a piece at a time before the buffer is
// freed. Unmapping hundreds of megabytes at once holds the process's memory map for tens of
// milliseconds, and every thread that maps memory meanwhile waits, the window's among them;
// between pieces they go ahead, and the unmapping that follows finds few pages left to free.
void BackgroundMemory::dropPages (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return;

    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) buffer.getReadPointer (0);
    const auto last = (std::uintptr_t) (buffer.getReadPointer (buffer.getNumChannels() - 1) + buffer.getNumSamples());
    const auto to = last & ~(page - 1);

    for (auto from = (first + page - 1) & ~(page - 1); from < to; from += droppedPieceBytes)
        ::madvise ((void*) from, (size_t) std::min<std::uintptr_t> (droppedPieceBytes, to - from), MADV_DONTNEED);
}

// Asks the kernel to map the whole pages of a piece writable. A failure (an older kernel, or
// memory given back meanwhile) leaves them to fault in as they are written.
void BackgroundMemory::warmPiece (Range piece)
{
   #ifdef MADV_POPULATE_WRITE
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto from = ((std::uintptr_t) piece.start + page - 1) & ~(page - 1);
    const auto to = (std::uintptr_t) piece.end;

    if (from < to)
        ::madvise ((void*) from, (size_t) (to - from), MADV_POPULATE_WRITE);
   #else
    juce::ignoreUnused (piece);
   #endif
}

} // namespace quillomat
