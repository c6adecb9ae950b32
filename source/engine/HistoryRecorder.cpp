// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "HistoryRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace quillomat
{
namespace
{
    constexpr int chunkFrames = 16384;
    constexpr std::int64_t syncIntervalMs = 1000;
    constexpr double bytesPerGiB = 1024.0 * 1024.0 * 1024.0;
    constexpr std::int64_t pruningIntervalMs = 10 * 60 * 1000;

    std::int64_t nowMs() { return juce::Time::currentTimeMillis(); }

    // Whether the kept histories are due a pruning: at the process's first history file, then at
    // most every ten minutes, so that a host loading and unloading instances by the hundred does
    // not list the folder each time.
    bool claimPruning (std::int64_t now)
    {
        static std::atomic<std::int64_t> lastPruningMs { 0 };
        auto last = lastPruningMs.load();
        return (last == 0 || now - last >= pruningIntervalMs) && lastPruningMs.compare_exchange_strong (last, now);
    }
} // namespace

//==============================================================================
HistoryWriterThread::HistoryWriterThread() : thread ([this] { run(); }) {}

HistoryWriterThread::~HistoryWriterThread()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
}

void HistoryWriterThread::add (HistoryRecorder& recorder)
{
    const std::lock_guard<std::mutex> guard (lock);
    recorders.push_back (&recorder);
}

void HistoryWriterThread::remove (HistoryRecorder& recorder)
{
    std::unique_lock<std::mutex> guard (lock);
    recorders.erase (std::remove (recorders.begin(), recorders.end(), &recorder), recorders.end());
    changed.wait (guard, [&] { return inTurn != &recorder; });
}

void HistoryWriterThread::run()
{
    juce::Thread::setCurrentThreadName ("Quillomat hist"); // Linux keeps names of 15 bytes at most
    std::unique_lock<std::mutex> guard (lock);

    while (! stopping)
    {
        for (std::size_t i = 0; i < recorders.size() && ! stopping; ++i)
        {
            auto* recorder = recorders[i];
            inTurn = recorder;
            guard.unlock();
            recorder->writeAvailable();
            guard.lock();
            inTurn = nullptr;
            changed.notify_all();
        }

        changed.wait_for (guard, std::chrono::milliseconds (periodMs), [this] { return stopping; });
    }
}

//==============================================================================
HistoryRecorder::HistoryRecorder (const CaptureRing& r, const TimelineLog& t, const TakeDetector& d, const Settings& s, juce::File f)
    : ring (r), timeline (t), takes (d), settings (s), folder (std::move (f)), planar (2 * chunkFrames), interleaved (2 * chunkFrames)
{
    writerThread->add (*this);
}

HistoryRecorder::~HistoryRecorder()
{
    writerThread->remove (*this);
    writeAvailable();
    finishFile();
}

void HistoryRecorder::setHostName (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (statusLock);
    hostName = name;
}

void HistoryRecorder::setTrackName (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (statusLock);
    trackName = name;
}

HistoryRecorder::Status HistoryRecorder::getStatus() const
{
    const std::lock_guard<std::mutex> guard (statusLock);
    return status;
}

//==============================================================================
void HistoryRecorder::writeAvailable()
{
    if (! settings.getHistoryPrefs().keep)
    {
        finishFile();
        failed = false;
        publish (false);
        return;
    }

    const auto state = ring.getState();

    if (state.numSamples <= 0 || state.sampleRate <= 0.0)
        return;

    if (file != nullptr && state.generation != generation)
        finishFile();

    // A failure stops this recording's history; the next recording tries again.
    if (failed && state.generation == failedGeneration)
        return;

    failed = false;

    // Nothing but leading silence yet: no file.
    if (state.validSamples <= 0)
    {
        publish (true);
        return;
    }

    if ((file != nullptr || startFile (state)) && copyToFile (state))
    {
        if (lastSyncMs + syncIntervalMs > nowMs())
            file->startWriteBack();
        else if (file->sync())
            lastSyncMs = nowMs();
        else
            stop (file->getError());
    }

    publish (true);
}

bool HistoryRecorder::startFile (const CaptureRing::State& state)
{
    if (claimPruning (nowMs()))
    {
        const auto prefs = settings.getHistoryPrefs();
        history::prune (folder, prefs.days, (std::int64_t) (prefs.limitGiB * bytesPerGiB), nowMs());
    }

    header = {};
    header.sampleRate = state.sampleRate;
    header.ringSamples = state.numSamples;
    header.firstPosition = header.endPosition = std::max<std::int64_t> (0, state.writtenSamples - state.validSamples);
    header.startedMs = header.lastWrittenMs = nowMs();
    generation = state.generation;
    lastSyncMs = nowMs();
    refreshMarks();

    juce::String why;
    file = history::Writer::create (folder, header, why);

    if (file == nullptr)
    {
        stop (why);
        return false;
    }

    return true;
}

// Positions [end, written) go to the file, a chunk at a time. Before frames are overwritten, the
// header lets go of the positions they held; after them, it claims what was written.
bool HistoryRecorder::copyToFile (const CaptureRing::State& state)
{
    const auto to = state.writtenSamples;
    const auto oldestKept = std::max (to - (std::int64_t) state.numSamples, to - (std::int64_t) state.validSamples);

    if (oldestKept > header.firstPosition)
    {
        header.firstPosition = oldestKept;
        header.endPosition = std::max (header.endPosition, header.firstPosition);

        if (! file->writeHeader (header))
            return stop (file->getError()), false;
    }

    const auto before = header.endPosition;
    std::array<float*, 2> channels { planar.get(), planar.get() + chunkFrames };

    for (auto from = header.endPosition; from < to;)
    {
        const auto chunkEnd = std::min (to, from + chunkFrames);
        const auto copy = ring.tryReadPositions (generation, from, chunkEnd, channels.data());

        if (copy.result != CaptureRing::CopyResult::copied)
            break; // busy: next time; gone: the next call closes the file

        // Samples the audio thread overwrote while they were read (a writer a whole ring behind)
        // are not kept, nor anything older.
        const auto intact = std::max (copy.intactFrom, from);

        if (intact > from)
        {
            header.firstPosition = header.endPosition = intact;

            if (! file->writeHeader (header))
                return stop (file->getError()), false;
        }

        const int numFrames = (int) (chunkEnd - intact);
        const int offset = (int) (intact - from);

        for (int i = 0; i < numFrames; ++i)
        {
            interleaved[2 * i] = channels[0][offset + i];
            interleaved[2 * i + 1] = channels[1][offset + i];
        }

        if (! file->writeFrames (intact, interleaved.get(), numFrames))
            return stop (file->getError()), false;

        header.endPosition = chunkEnd;
        from = chunkEnd;
    }

    if (header.endPosition == before && header.lastWrittenMs + syncIntervalMs > nowMs())
        return true;

    refreshMarks();
    header.lastWrittenMs = nowMs();

    if (! file->writeHeader (header))
        return stop (file->getError()), false;

    return true;
}

void HistoryRecorder::refreshMarks()
{
    header.points.clear();

    // The last point at or before the oldest position kept starts the list; points of audio not
    // in the file yet wait for it.
    for (const auto& point : timeline.pointsOf (generation))
    {
        if (point.position > header.endPosition)
            break;

        if (point.position <= header.firstPosition)
            header.points.clear();

        // A timeline no host plays on (an absurd play head) is kept as none, not as a file its
        // reader would refuse.
        const bool usable = point.playing != 0 && std::abs (point.timeline) < history::maxTimelineMagnitude;
        header.points.push_back ({ point.position, usable ? point.timeline : 0, usable });
    }

    header.takes.clear();

    for (const auto& take : takes.getRecentTakes())
        if (take.generation == generation && take.end > header.firstPosition)
            header.takes.insert (header.takes.begin(), TakeSpan { take.start, take.end });

    const std::lock_guard<std::mutex> guard (statusLock);
    header.host = hostName.toStdString();
    header.track = trackName.toStdString();
}

void HistoryRecorder::finishFile()
{
    if (file == nullptr)
        return;

    refreshMarks();
    header.state = history::Header::State::closed;
    header.lastWrittenMs = nowMs();

    if (file->writeHeader (header))
        file->sync();

    file.reset();
}

void HistoryRecorder::stop (juce::String why) // a copy: it may be the closing file's own
{
    failed = true;
    failedGeneration = generation;

    // What is on the disk stays: the file is closed as far as the disk lets it be.
    finishFile();

    const std::lock_guard<std::mutex> guard (statusLock);
    status.problem = std::move (why);
}

void HistoryRecorder::publish (bool keep)
{
    const std::lock_guard<std::mutex> guard (statusLock);

    if (! keep)
        status.kind = Status::Kind::off;
    else if (failed)
        status.kind = Status::Kind::stopped;
    else
        status.kind = file != nullptr ? Status::Kind::keeping : Status::Kind::waiting;

    if (status.kind != Status::Kind::stopped)
        status.problem = {};

    if (file != nullptr)
        status.endPosition = header.endPosition;
}

} // namespace quillomat
