// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace quillomat
{

// The work a long ring's memory asks of the system, done on a thread of its own so that it never
// holds the window up: one thread per process, shared (juce::SharedResourcePointer).
//  - Giving memory back: a 10-minute ring at 192 kHz is 880 MB, and unmapping it takes tens of
//    milliseconds. A buffer handed over is freed on the thread, before any more warming.
//  - Making fresh memory resident: a new ring's pages come from the system zeroed but unmapped,
//    and the first write to each would fault on the audio thread (zeroing them by hand instead
//    would hold the window up as long as freeing does). The thread asks the kernel to map them
//    writable (MADV_POPULATE_WRITE), which changes no byte, so it may run while the audio thread
//    records into them. Ranges are warmed a piece of each in turn, from their starts, where the
//    audio thread writes first. Where the kernel cannot (before Linux 5.14), pages fault in as
//    they are first written.
//
// A range handed over to be warmed must stay allocated until the buffer holding it is handed
// over to be given back (which drops what is left of it) or the thread is idle. Any thread but
// the audio thread asks. Should the thread not start, memory is given back where it is asked.
class BackgroundMemory : private juce::Thread
{
public:
    BackgroundMemory();
    ~BackgroundMemory() override; // gives back what waits, and stops

    // Takes the buffer's memory to give it back on the thread; the buffer is left empty.
    void release (juce::AudioBuffer<float>&);

    // Makes bytes from start on resident.
    void warm (const void* start, std::size_t bytes);

    // Whether nothing waits or is under way.
    bool isIdle() const;

    // Waits until every buffer handed over has been given back: before asking again for memory
    // that was refused while the old was still held.
    void waitUntilReleased();

private:
    struct Range
    {
        const char* start = nullptr;
        const char* end = nullptr;
    };

    void run() override;
    bool wake();
    void releaseHere();
    void warmPiece (Range);
    static void dropPages (const juce::AudioBuffer<float>&);

    mutable std::mutex lock;
    std::condition_variable released;
    std::vector<juce::AudioBuffer<float>> toRelease;
    std::deque<Range> toWarm;
    bool releasing = false, warming = false;

    JUCE_DECLARE_NON_COPYABLE (BackgroundMemory)
};

} // namespace quillomat
