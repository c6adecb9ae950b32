// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace quillomat
{

// The newest entries of a log that one thread (the audio thread) appends to and others read,
// with no lock, allocation or wait on the writing side. It holds the last `capacity` entries;
// older ones are overwritten.
//
// Hand-over: each slot is a sequence lock. The writer makes the slot's count odd, stores the
// entry's words and makes the count even (release); entry n of the log has count 2n + 2 when
// complete. A reader takes the count (acquire), the words, and the count again after an
// acquire fence: an entry whose count was not 2n + 2 both times was overwritten while it read,
// and it and every older entry are gone.
template <typename Entry, std::size_t capacity>
class RecentLog
{
    static_assert (std::is_trivially_copyable_v<Entry> && sizeof (Entry) % sizeof (std::uint64_t) == 0);
    static constexpr std::size_t wordCount = sizeof (Entry) / sizeof (std::uint64_t);
    using Words = std::array<std::uint64_t, wordCount>;

public:
    // The writing thread only.
    void append (const Entry& entry) noexcept
    {
        const auto n = appended.load (std::memory_order_relaxed);
        auto& slot = slots[n % capacity];
        const auto raw = std::bit_cast<Words> (entry);

        slot.sequence.store (2 * n + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (std::size_t w = 0; w < wordCount; ++w)
            slot.words[w].store (raw[w], std::memory_order_relaxed);

        slot.sequence.store (2 * n + 2, std::memory_order_release);
        appended.store (n + 1, std::memory_order_release);
    }

    // Any other thread: the entries still held, newest first.
    std::vector<Entry> newestFirst() const
    {
        std::vector<Entry> entries;
        const auto n = appended.load (std::memory_order_acquire);

        for (auto i = n; i > 0 && n - i < capacity; --i)
        {
            const auto index = i - 1;
            const auto& slot = slots[index % capacity];
            const auto expected = 2 * index + 2;

            if (slot.sequence.load (std::memory_order_acquire) != expected)
                break;

            Words raw;

            for (std::size_t w = 0; w < wordCount; ++w)
                raw[w] = slot.words[w].load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);

            if (slot.sequence.load (std::memory_order_relaxed) != expected)
                break;

            entries.push_back (std::bit_cast<Entry> (raw));
        }

        return entries;
    }

private:
    struct Slot
    {
        std::atomic<std::uint64_t> sequence { 0 };
        std::array<std::atomic<std::uint64_t>, wordCount> words {};
    };

    std::array<Slot, capacity> slots {};
    std::atomic<std::uint64_t> appended { 0 };
};

} // namespace quillomat
