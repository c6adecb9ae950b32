// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// processBlock must never allocate, lock or wait. This test binary replaces the C
// library's allocation, mutex and sleep entry points with counting versions; a test arms
// the counters on its own thread around processBlock and expects them to stay at zero.

#include "TestSupport.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
int __sched_yield();
int __nanosleep (const timespec*, timespec*);
}

namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);
MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTrylock = nullptr;

// Looked up before main; any lock taken earlier still runs single-threaded, so it may
// safely be reported as taken.
__attribute__ ((constructor (101))) void findRealMutexFunctions()
{
    realMutexLock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    realMutexTrylock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
}

thread_local bool armed = false;
thread_local int allocations = 0;
thread_local int locks = 0;
thread_local int waits = 0;

void countAllocation() noexcept { allocations += armed ? 1 : 0; }
void countLock() noexcept { locks += armed ? 1 : 0; }
void countWait() noexcept { waits += armed ? 1 : 0; }

// Counts what the calling thread does while it exists.
struct Watch
{
    Watch() { allocations = locks = waits = 0; armed = true; }
    ~Watch() { armed = false; }
};
}

extern "C"
{
void* malloc (size_t size) { countAllocation(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { countAllocation(); return __libc_calloc (count, size); }
void* realloc (void* p, size_t size) { countAllocation(); return __libc_realloc (p, size); }
void* memalign (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }

int posix_memalign (void** out, size_t alignment, size_t size)
{
    countAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* m) { countLock(); return realMutexLock != nullptr ? realMutexLock (m) : 0; }
int pthread_mutex_trylock (pthread_mutex_t* m) { countLock(); return realMutexTrylock != nullptr ? realMutexTrylock (m) : 0; }
int sched_yield() { countWait(); return __sched_yield(); }
int nanosleep (const timespec* t, timespec* r) { countWait(); return __nanosleep (t, r); }
}

using namespace quillomat::test;

namespace
{
TEST (RealtimeWatch, SeesAllocationsLocksAndWaits)
{
    std::mutex m;
    {
        Watch watch;
        auto* p = new int (3);
        delete p;
        m.lock();
        m.unlock();
        std::this_thread::yield();
        EXPECT_EQ (allocations, 1);
        EXPECT_EQ (locks, 1);
        EXPECT_EQ (waits, 1);
    }
}

class Realtime : public ProcessorTest
{
protected:
    // Processes a block with the counters armed and expects none of them to move.
    void processWatched (juce::AudioBuffer<float>& block, const char* what)
    {
        juce::MidiBuffer midi;
        Watch watch;
        processor->processBlock (block, midi);
        EXPECT_EQ (allocations, 0) << what;
        EXPECT_EQ (locks, 0) << what;
        EXPECT_EQ (waits, 0) << what;
    }

    void feedWatched (int blocks, int blockSize, float value, const char* what)
    {
        auto block = makeBlock (2, blockSize, constant (value));

        for (int b = 0; b < blocks; ++b)
            processWatched (block, what);
    }
};

TEST_F (Realtime, ProcessBlockNeitherAllocatesNorLocksNorWaits)
{
    prepare (48000.0, 8192);

    for (const int size : { 1, 7, 64, 512, 4096, 8192 })
        feedWatched (4, size, 0.5f, "capture on, a sound take");

    feedWatched (20, 512, 0.0f, "a sound take ends on silence");
    EXPECT_TRUE (takeStopEvent().has_value());

    playHead.playing = true;
    feedWatched (20, 512, 0.5f, "transport take");
    playHead.playing = false;
    feedWatched (2, 512, 0.0f, "transport stop completes a take");
    EXPECT_TRUE (processor->getEngine().getTakes().isCaptureFreezeHeld());

    processor->getEngine().getTakes().setFrozen (true);
    feedWatched (4, 512, 0.5f, "frozen, capture freeze");
    processor->getEngine().getTakes().setFrozen (false);

    processor->getEngine().getTakes().reset();
    feedWatched (2, 512, 0.0f, "capture reset taken up");

    processor->getEngine().getTakes().setEnabled (false);
    prepare (48000.0, 8192);
    feedWatched (4, 512, 0.0f, "capture off, leading silence");
    feedWatched (4, 512, 0.5f, "capture off, recording");
    processor->getEngine().getTakes().setFrozen (true);
    feedWatched (4, 512, 0.5f, "capture off, frozen");
    processor->getEngine().getTakes().setFrozen (false);

    feedWatched (2, 512, std::numeric_limits<float>::quiet_NaN(), "NaN");
    feedWatched (2, 512, std::numeric_limits<float>::infinity(), "infinity");
    feedWatched (2, 512, std::numeric_limits<float>::denorm_min(), "denormals");

    processor->getEngine().clear();
    feedWatched (2, 512, 0.5f, "the first blocks of a new recording, a take dropped with the old one");

    auto mono = makeBlock (1, 256, constant (0.5f));
    processWatched (mono, "mono block");
    auto wide = makeBlock (6, 256, constant (0.5f));
    processWatched (wide, "six channels");

    prepare (10.0, 8192);
    feedWatched (3, 8192, 0.5f, "blocks longer than the ring");
}

// Blocks that meet a sizing or clearing on another thread keep out of the ring without waiting.
TEST_F (Realtime, ProcessBlockNeverWaitsForASizingOnAnotherThread)
{
    prepare (4000.0, 512);
    std::atomic<bool> running { true };

    std::thread sizing ([&]
    {
        for (int round = 0; running.load(); ++round)
        {
            if (round % 2 == 0)
                processor->getEngine().clear();
            else
                processor->prepareToPlay (round % 4 == 1 ? 4000.0 : 2000.0, 512);
        }
    });

    playHead.playing = true;
    feedWatched (4000, 512, 0.5f, "beside a sizing thread");
    running = false;
    sizing.join();
}
}
