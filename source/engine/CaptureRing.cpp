// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "CaptureRing.h"
#include "CaptureMath.h"

#include <bit>
#include <cmath>
#include <new>
#include <thread>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace quillomat
{
namespace
{
    inline void storeSample (float* ring, int index, float value) noexcept
    {
        std::atomic_ref<float> (ring[index]).store (value, std::memory_order_release);
    }

    inline float loadSample (const float* ring, int index) noexcept
    {
        return std::atomic_ref<float> (*const_cast<float*> (ring + index)).load (std::memory_order_acquire);
    }

    // Ring samples [start, start + count) to dest.
    void readRing (const float* ring, float* dest, int start, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            dest[i] = loadSample (ring, start + i);
    }

    // Four samples from src to ring index at, each as storeSample stores it. On x86-64 that is one
    // vector store: every x86 store has release ordering, and a vector store never tears an
    // aligned float. The store is written out as an instruction because the compiler keeps
    // atomic stores one at a time, four times the stores a block needs; it is kept in its place
    // among the block's other memory accesses (after claimed, before written), as a release
    // store would be. The sanitizer builds store one at a time, so that the sanitizers see each.
    inline void storeFourSamples (float* ring, int at, const float* src) noexcept
    {
       #if defined (__x86_64__) && defined (__SSE2__) && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
        asm volatile ("movups %1, %0" : "=m" (*reinterpret_cast<float (*)[4]> (ring + at)) : "x" (_mm_loadu_ps (src)) : "memory");
       #else
        for (int i = 0; i < 4; ++i)
            storeSample (ring, at + i, src[i]);
       #endif
    }

    // count samples to ring indices start on, from sourceAt (i) on for the one at start + i.
    template <typename SourceAt>
    void storeRing (float* ring, int start, int count, SourceAt&& sourceAt) noexcept
    {
        int i = 0;

        for (; i + 4 <= count; i += 4)
            storeFourSamples (ring, start + i, sourceAt (i));

        for (; i < count; ++i)
            storeSample (ring, start + i, *sourceAt (i));
    }

    void writeRing (float* ring, int start, const float* src, int count) noexcept
    {
        storeRing (ring, start, count, [src] (int i) { return src + i; });
    }

    void silenceRing (float* ring, int start, int count) noexcept
    {
        static constexpr float silence[4] {};
        storeRing (ring, start, count, [] (int) { return silence; });
    }

    // Samples no louder than this count as silence in the level: below about 1.1e-19 their
    // squares would be denormals, and the audio thread leaves the CPU's denormal mode as the
    // host set it (this sum is the only arithmetic on the samples that could make one), so a
    // fading tail would take the CPU's slow path on every block. NaN and infinities still
    // count, and make the level one the meter cannot show.
    constexpr float quietestCounted = 1.0e-18f;

    // The channels' squares summed in single precision, like the level meter; sixteen lanes in
    // four sums where SSE2 is there, added up once for all the channels.
    float sumOfSquares (const float* const* channels, int numChannels, int count) noexcept
    {
        float sum = 0.0f;

       #if defined (__SSE2__)
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 quietest = _mm_set1_ps (quietestCounted);
        const auto squared = [&] (__m128 v)
        {
            v = _mm_and_ps (v, _mm_cmpnle_ps (_mm_and_ps (v, magnitude), quietest));
            return _mm_mul_ps (v, v);
        };

        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), c = _mm_setzero_ps(), d = _mm_setzero_ps();
       #endif

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* x = channels[ch];
            int i = 0;

           #if defined (__SSE2__)
            for (; i + 16 <= count; i += 16)
            {
                a = _mm_add_ps (a, squared (_mm_loadu_ps (x + i)));
                b = _mm_add_ps (b, squared (_mm_loadu_ps (x + i + 4)));
                c = _mm_add_ps (c, squared (_mm_loadu_ps (x + i + 8)));
                d = _mm_add_ps (d, squared (_mm_loadu_ps (x + i + 12)));
            }

            for (; i + 4 <= count; i += 4)
                a = _mm_add_ps (a, squared (_mm_loadu_ps (x + i)));
           #endif

            for (; i < count; ++i)
            {
                const float v = std::abs (x[i]) <= quietestCounted ? 0.0f : x[i];
                sum += v * v;
            }
        }

       #if defined (__SSE2__)
        a = _mm_add_ps (_mm_add_ps (a, b), _mm_add_ps (c, d));
        a = _mm_add_ps (a, _mm_movehl_ps (a, a));
        sum += _mm_cvtss_f32 (_mm_add_ss (a, _mm_shuffle_ps (a, a, 1)));
       #endif

        return sum;
    }
} // namespace

//==============================================================================
CaptureRing::Hold::Hold (CaptureRing& r) : ring (r), lock (r.sizeMutex)
{
    ring.busy.store (true);

    while (ring.inBlock.load())
        std::this_thread::yield();
}

CaptureRing::Hold::~Hold() { ring.busy.store (false); }

CaptureRing::Block::Block (CaptureRing& r) noexcept : ring (r)
{
    // Raised before busy is read: a sizing either shows here, or waits for this block to end.
    ring.inBlock.store (true);
    writable = ! ring.busy.load();
}

CaptureRing::Block::~Block() { ring.inBlock.store (false, std::memory_order_release); }

// A long ring is given back off the thread that ends it (a host's message thread).
CaptureRing::~CaptureRing()
{
    memory->release (storage);
}

//==============================================================================
bool CaptureRing::resize (int samplesPerChannel, double rate)
{
    const int samples = std::max (0, samplesPerChannel);
    const Hold hold (*this);
    bool allocated = true;
    sampleRate.store (std::isfinite (rate) && rate > 0.0 ? rate : 0.0);

    if (storage.getNumChannels() != numChannels || storage.getNumSamples() != samples)
    {
        // The old ring is given back (on the memory thread, before it makes the new one
        // resident), and the new one taken as fresh pages the system zeroes: neither is written
        // here, so choosing a length never holds the window up.
        data = {};
        memory->release (storage);

        allocated = allocate (samples);

        if (! allocated)
        {
            // Refused while the old ring may still be held: once it is given back, ask again.
            memory->waitUntilReleased();
            allocated = allocate (samples);
        }
    }

    empty();
    return allocated;
}

// Fresh pages for a ring of samples per channel, made resident on the memory thread; false when
// the system refuses them.
bool CaptureRing::allocate (int samples)
{
    try
    {
        storage.setSize (numChannels, samples, false, true);
    }
    catch (const std::bad_alloc&)
    {
        storage = juce::AudioBuffer<float>(); // a refused size leaves the buffer unusable
        return false;
    }

    for (int c = 0; c < numChannels && samples > 0; ++c)
        memory->warm (storage.getReadPointer (c), (std::size_t) samples * sizeof (float));

    return true;
}

// Only the counters start again: nothing reads a sample that was not written since, and
// zeroing a long ring would hold the window up for a frame or more.
void CaptureRing::clear()
{
    const Hold hold (*this);
    empty();
}

// Starts a new recording; only while held.
void CaptureRing::empty() noexcept
{
    const bool hasRing = storage.getNumChannels() == numChannels && storage.getNumSamples() > 0;

    for (int c = 0; c < numChannels; ++c)
        data[(size_t) c] = hasRing ? storage.getWritePointer (c) : nullptr;

    size.store (hasRing ? storage.getNumSamples() : 0);
    writeIndex = 0;
    written.store (0, std::memory_order_release);
    claimed.store (0);
    valid.store (0, std::memory_order_release);
    seenAudio.store (false);
    generation.fetch_add (1);
}

//==============================================================================
bool CaptureRing::isLeadingSilence (const float* const* channels, int channelCount, int numSamples) noexcept
{
    if (seenAudio.load (std::memory_order_relaxed))
        return false;

    if (anySampleAbove (channels, channelCount, numSamples, leadingSilenceThreshold))
    {
        seenAudio.store (true, std::memory_order_relaxed);
        return false;
    }

    return true;
}

int CaptureRing::write (const float* const* channels, int channelCount, int numSamples, bool counts) noexcept
{
    const int ringSize = size.load (std::memory_order_relaxed);
    const auto before = written.load (std::memory_order_relaxed);
    const int start = writeIndex;
    const int skipped = std::max (0, numSamples - ringSize);
    const auto span = ringSpan (skipped == 0 ? start : wrapIndex (before + skipped, ringSize), numSamples - skipped, ringSize);
    const int copiedChannels = counts ? std::min (channelCount, numChannels) : 0;

    // Noted before any sample changes; the samples' release stores carry it to the copies.
    claimed.store (before + numSamples, std::memory_order_relaxed);

    const float squares = sumOfSquares (channels, copiedChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        float* ring = data[(size_t) c];

        if (c < copiedChannels)
        {
            const float* src = channels[c];
            writeRing (ring, span.start, src + skipped, span.firstLength);
            writeRing (ring, 0, src + skipped + span.firstLength, span.wrappedLength);
        }
        else
        {
            silenceRing (ring, span.start, span.firstLength);
            silenceRing (ring, 0, span.wrappedLength);
        }
    }

    const int end = span.wrappedLength > 0 ? span.wrappedLength : span.start + span.firstLength;
    writeIndex = end == ringSize ? 0 : end;
    written.store (before + numSamples, std::memory_order_release);

    if (counts)
    {
        const int recorded = valid.load (std::memory_order_relaxed);

        if (recorded < ringSize)
            valid.store ((int) std::min ((std::int64_t) recorded + numSamples, (std::int64_t) ringSize), std::memory_order_release);

        lastBlockSquares.store (((std::uint64_t) std::bit_cast<std::uint32_t> (squares) << 32) | ((std::uint32_t) copiedChannels * (std::uint32_t) numSamples),
                                std::memory_order_relaxed);
    }

    return start;
}

// A block holding NaN or infinities reports no level rather than one the meter can't show.
float CaptureRing::getLevel() const noexcept
{
    const auto packed = lastBlockSquares.load (std::memory_order_relaxed);
    const auto count = (std::uint32_t) packed;

    if (count == 0)
        return 0.0f;

    const float rms = std::sqrt (std::bit_cast<float> ((std::uint32_t) (packed >> 32)) / (float) count);
    return std::isfinite (rms) ? rms : 0.0f;
}

//==============================================================================
int CaptureRing::getWritePosition() const noexcept
{
    const int ringSize = size.load();
    return ringSize > 0 ? wrapIndex (written.load (std::memory_order_acquire), ringSize) : 0;
}

int CaptureRing::getValidSamples() const noexcept
{
    return std::min (valid.load (std::memory_order_acquire), size.load());
}

bool CaptureRing::isFull() const noexcept
{
    const int ringSize = size.load();
    return ringSize > 0 && valid.load (std::memory_order_acquire) >= ringSize;
}

CaptureRing::State CaptureRing::getState() const noexcept
{
    State state;
    state.generation = generation.load();
    state.numSamples = size.load();
    state.numChannels = state.numSamples > 0 ? numChannels : 0;
    state.writtenSamples = written.load (std::memory_order_acquire);
    state.validSamples = std::min (valid.load (std::memory_order_acquire), state.numSamples);
    state.writePosition = state.numSamples > 0 ? wrapIndex (state.writtenSamples, state.numSamples) : 0;
    state.sampleRate = sampleRate.load();
    return state;
}

//==============================================================================
// Holding the mutex keeps a sizing started on another thread from releasing the ring under a
// copy. It is only ever tried: while a sizing or clearing runs, the copy is not made.
std::shared_lock<std::shared_mutex> CaptureRing::tryLock() const
{
    if (busy.load())
        return {};

    return std::shared_lock<std::shared_mutex> (sizeMutex, std::try_to_lock);
}

template <typename DestinationOf>
CaptureRing::Copy CaptureRing::tryCopy (juce::uint32 recording, std::int64_t from, std::int64_t to, DestinationOf&& destinationOf) const
{
    const auto lock = tryLock();

    if (! lock.owns_lock())
        return { CopyResult::busy, from };

    const int ringSize = size.load();

    if (generation.load() != recording || ringSize <= 0)
        return { CopyResult::gone, from };

    from = std::max ({ from, to - ringSize, (std::int64_t) 0 });

    if (to <= from)
        return { CopyResult::copied, to, sampleRate.load() };

    const auto span = ringSpan (wrapIndex (from, ringSize), (int) (to - from), ringSize);

    for (int c = 0; c < numChannels; ++c)
    {
        readRing (data[(size_t) c], destinationOf (c, from, span.start), span.start, span.firstLength);
        readRing (data[(size_t) c], destinationOf (c, from + span.firstLength, 0), 0, span.wrappedLength);
    }

    // Read after the samples: a sample a newer block overwrote lies below this.
    const auto overwrittenBelow = claimed.load (std::memory_order_acquire) - ringSize;
    return { CopyResult::copied, std::clamp (overwrittenBelow, from, to), sampleRate.load() };
}

CaptureRing::Copy CaptureRing::tryCopyPositions (juce::uint32 recording, std::int64_t from, std::int64_t to,
                                                 juce::AudioBuffer<float>& dest) const
{
    if (dest.getNumChannels() != numChannels || dest.getNumSamples() != size.load())
        return { CopyResult::gone, from };

    // At the ring's own indices.
    return tryCopy (recording, from, to, [&] (int channel, std::int64_t, int index) { return dest.getWritePointer (channel) + index; });
}

CaptureRing::Copy CaptureRing::tryReadPositions (juce::uint32 recording, std::int64_t from, std::int64_t to, float* const* dest) const
{
    // From index 0 on, in position order.
    const auto base = from;
    return tryCopy (recording, from, to, [&] (int channel, std::int64_t position, int) { return dest[channel] + (position - base); });
}

} // namespace quillomat
