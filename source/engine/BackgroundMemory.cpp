// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "BackgroundMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace quillomat
{
namespace
{
// Warmed a piece at a time, so that newer work or a stop is taken up soon.
constexpr std::size_t pieceBytes = 8 << 20;
} // namespace

BackgroundMemory::BackgroundMemory() : juce::Thread ("Quillomat memory") {}

BackgroundMemory::~BackgroundMemory()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void BackgroundMemory::release (juce::AudioBuffer<float>& buffer)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        toRelease.push_back (std::move (buffer));
    }

    buffer = juce::AudioBuffer<float>();
    wake();
}

void BackgroundMemory::warm (const void* start, std::size_t bytes)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        toWarm = static_cast<const char*> (start);
        toWarmBytes = bytes;
    }

    wake();
}

void BackgroundMemory::wake()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    notify();
}

bool BackgroundMemory::isIdle() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return toRelease.empty() && toWarm == nullptr && ! working;
}

void BackgroundMemory::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    becameIdle.wait (guard, [this] { return toRelease.empty() && toWarm == nullptr && ! working; });
}

void BackgroundMemory::run()
{
    while (! threadShouldExit())
    {
        std::vector<juce::AudioBuffer<float>> releasing;
        const char* start = nullptr;
        std::size_t bytes = 0;
        {
            const std::lock_guard<std::mutex> guard (lock);
            std::swap (releasing, toRelease);
            std::swap (start, toWarm);
            std::swap (bytes, toWarmBytes);
            working = ! releasing.empty() || start != nullptr;
        }

        if (! working)
        {
            wait (-1);
            continue;
        }

        releasing.clear(); // given back before anything new is made resident
        warmNow (start, bytes);

        const std::lock_guard<std::mutex> guard (lock);
        working = false;
        becameIdle.notify_all();
    }
}

void BackgroundMemory::warmNow (const char* start, std::size_t bytes)
{
   #ifdef MADV_POPULATE_WRITE
    if (start == nullptr)
        return;

    // madvise works on whole pages: from the first page wholly in the range on.
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    auto from = ((std::uintptr_t) start + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t) start + bytes;

    while (from < end && ! threadShouldExit())
    {
        const auto length = std::min<std::uintptr_t> (pieceBytes, end - from);

        if (::madvise ((void*) from, (size_t) length, MADV_POPULATE_WRITE) != 0)
            return; // an older kernel, or memory freed meanwhile: the pages fault in as written

        from += length;

        const std::lock_guard<std::mutex> guard (lock);

        if (! toRelease.empty() || toWarm != nullptr)
            return; // newer work waits
    }
   #else
    juce::ignoreUnused (start, bytes);
   #endif
}

} // namespace quillomat
