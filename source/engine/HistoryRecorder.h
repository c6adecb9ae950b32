// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "CaptureRing.h"
#include "HistoryFile.h"
#include "Settings.h"
#include "TakeDetector.h"
#include "TimelineLog.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillomat
{

class HistoryRecorder;

// The one thread per process that writes every instance's history file. It wakes four times a
// second and lets each recorder write what its ring recorded since; a recorder that is going
// waits only for its own turn to end, never for the others'.
class HistoryWriterThread
{
public:
    static constexpr int periodMs = 250;

    HistoryWriterThread();
    ~HistoryWriterThread();

    void add (HistoryRecorder&);
    void remove (HistoryRecorder&); // returns once the thread no longer touches it

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::vector<HistoryRecorder*> recorders; // guarded by lock
    HistoryRecorder* inTurn = nullptr;       // guarded by lock
    bool stopping = false;                   // guarded by lock
    std::thread thread;
};

// One instance's history on disk: what enters its ring, written behind the ring's write
// position into a history file, with the rate, the timeline points and the takes a recovered
// take needs. Each recording of the ring (each sizing or clearing that is then recorded into)
// gets a file of its own; the file of the recording before is closed and kept.
//
// The audio thread does nothing for it: the writer thread reads the ring through its copies,
// which never wait. A file that cannot be made or written stops the history, never the
// recording; the status says why. With "Keep history on disk" off nothing is written.
//
// Threads: writeAvailable() runs on the writer thread (and, last, in the destructor, once the
// thread has let go of it). The names and the status are guarded by a lock of their own.
class HistoryRecorder
{
public:
    HistoryRecorder (const CaptureRing&, const TimelineLog&, const TakeDetector&, const Settings&, juce::File folder);
    ~HistoryRecorder(); // writes what is left and marks the file closed

    // What a kept history says it came from. Any thread but the audio thread.
    void setHostName (const juce::String&);
    void setTrackName (const juce::String&);

    struct Status
    {
        enum class Kind
        {
            off,      // "Keep history on disk" is off
            waiting,  // nothing recorded yet
            keeping,  // the file follows the ring
            stopped   // a failure stopped it: problem says why
        };

        Kind kind = Kind::waiting;
        juce::String problem;
        std::int64_t endPosition = 0; // the ring position the file holds up to
    };

    Status getStatus() const;
    const juce::File& getFolder() const noexcept { return folder; }

    // Writes what the ring recorded since the last call. The writer thread.
    void writeAvailable();

private:
    bool startFile (const CaptureRing::State&);
    void finishFile();
    bool copyToFile (const CaptureRing::State&);
    void refreshMarks();
    void stop (juce::String why);
    void publish (bool keep);

    const CaptureRing& ring;
    const TimelineLog& timeline;
    const TakeDetector& takes;
    const Settings& settings;
    const juce::File folder;

    // The writer thread's own.
    std::unique_ptr<history::Writer> file;
    history::Header header;
    juce::uint32 generation = 0;
    juce::uint32 failedGeneration = 0;
    bool failed = false;
    std::int64_t lastSyncMs = 0;
    juce::HeapBlock<float> planar, interleaved;

    mutable std::mutex statusLock;
    Status status;                 // guarded by statusLock
    juce::String hostName, trackName; // guarded by statusLock

    juce::SharedResourcePointer<HistoryWriterThread> writerThread;

    JUCE_DECLARE_NON_COPYABLE (HistoryRecorder)
};

} // namespace quillomat
