// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "CaptureFollower.h"

#include <cmath>

namespace quillomat
{
namespace
{
// Seconds of the end of a take left out of its selection (the stop click's reaction time).
constexpr double captureEndTrimSeconds = 0.02;

// A take's selection starts at its first run of this many samples above the sound threshold.
constexpr int leadInRun = 8;
} // namespace

CaptureFollower::CaptureFollower (CaptureEngine& e, RingMirror& m, WaveformView& v, ViewHold& h, std::function<bool()> inUse)
    : engine (e), mirror (m), view (v), hold (h), copyInUse (std::move (inUse))
{
}

void CaptureFollower::catchUp()
{
    if (mirror.catchUp (engine.getRing()) == RingMirror::Change::newRecording)
        view.recordingReplaced();
}

void CaptureFollower::followTheRing()
{
    if (copyInUse())
        return;

    // A copy that still shows a kept history the view has left (an export held it back) takes
    // the ring's recording, whatever holds the view now.
    if (! hold.isHeld() || (mirror.getHistory() != nullptr && ! hold.isOnHistory()))
        catchUp();

    if (! hold.isHeld())
        view.followLiveAudio();

    if (const auto filled = mirror.fillHistory (engine.getRing()))
        view.historyFilled (*filled);
}

void CaptureFollower::viewHoldChanged (ViewHold::Mode before)
{
    if (copyInUse())
        return;

    if (before == ViewHold::Mode::live && hold.isHeld())
        mirror.catchUp (engine.getRing());
    else if (before == ViewHold::Mode::onHistory && ! hold.isHeld())
        catchUp(); // back from a kept history: the ring's recording again
}

void CaptureFollower::followCaptureEvents()
{
    // The events change the copy: they wait while an export reads it, and while the copy shows a
    // kept history (a take found meanwhile is held once the view is live again).
    if (copyInUse() || hold.isOnHistory())
        return;

    // Read in this order, a start is never newer than a take waiting now (a start drops the
    // take before it, a take the start before it): the take is held, the start let go.
    const bool resumed = engine.getTakes().consumeResumeEvent();

    if (! holdCompletedTake() && resumed && hold.isAutomatic())
        view.clearSelectionAndReleaseAutomaticHold();
}

bool CaptureFollower::holdCompletedTake()
{
    if (! engine.getTakes().isEnabled())
        return false;

    const auto take = engine.consumeCompletedTake();

    if (! take.has_value())
        return false;

    // The take may have been recorded through a held view: the copy takes its audio first.
    catchUp();
    const int ringLength = mirror.getTotalSamples();

    if (ringLength <= 0 || take->generation != mirror.getGeneration())
        return false; // the take's recording is gone

    // Blocks recorded since the take completed may have overwritten its oldest samples.
    const auto span = heldTakeSpan (take->start, take->end, mirror.getCopiedUpTo(), ringLength);

    if (span.length() <= 0)
        return false;

    holdTakeOf (wrapIndex (span.start, ringLength), wrapIndex (span.end - 1, ringLength));
    return true;
}

void CaptureFollower::holdTakeOf (int first, int last)
{
    const int ringLength = mirror.getTotalSamples();

    if (ringLength <= 0)
        return;

    // Leave out the moment of the stop itself.
    const double rate = mirror.getSampleRate();
    const int endTrim = rate > 0.0 ? (int) std::round (captureEndTrimSeconds * rate) : 0;

    if (endTrim > 0 && ringSpanLength (first, last, ringLength) > endTrim + 32)
        last = wrapIndex ((std::int64_t) last - endTrim, ringLength);

    // Start at the take's first sustained sound, where the copy holds the take.
    const auto length = (int) ringSpanLength (first, last, ringLength);

    if (mirror.getNumChannels() > 0 && length >= leadInRun + 1 && mirror.holds (first, length))
    {
        const int offset = mirror.findLoudRun (first, length, leadInRun);
        const auto candidate = offset >= 0 ? wrapIndex ((std::int64_t) first + offset, ringLength) : first;

        if (ringSpanLength (candidate, last, ringLength) >= leadInRun)
            first = candidate;
    }

    view.holdTake (first, last);
}

// The takes Playback Capture found lately (or those a kept history shown lists), marked while
// the copy still holds their audio.
void CaptureFollower::markRecentTakes()
{
    std::vector<WaveformView::TakeMark> marks;
    const int total = mirror.getTotalSamples();
    const auto copiedUpTo = mirror.getCopiedUpTo();

    auto mark = [&] (std::int64_t start, std::int64_t end, std::int64_t oldest)
    {
        if (total > 0 && start >= std::max (oldest, copiedUpTo - total) && start >= 0 && end <= copiedUpTo && end > start)
            marks.push_back ({ wrapIndex (start, total), wrapIndex (end - 1, total) });
    };

    if (const auto* history = mirror.getHistory())
    {
        for (const auto& take : history->getHeader().takes)
            mark (take.start, take.end, history->getHeader().firstPosition);
    }
    else
    {
        for (const auto& take : engine.getTakes().getRecentTakes())
            if (take.generation == mirror.getGeneration())
                mark (take.start, take.end, 0);
    }

    view.showTakeMarks (marks);
}

// No input to record (the standalone recorder without an audio device), memory that ran short
// (a shorter ring than chosen, none, or a ring the window has no room to copy), or a history
// that stopped being kept on disk (a full disk, a folder that cannot be written).
juce::String CaptureFollower::describeRecording (bool audioInputOpen) const
{
    if (! audioInputOpen)
        return "Nothing is being recorded: no audio input is open. Choose one under \"Options\".";

    auto minutes = [] (double seconds) { return juce::String (juce::roundToInt (seconds / 60.0)); };
    const double chosen = engine.getSettings().get().bufferSeconds;
    const double held = engine.getRingSeconds();

    if (engine.isRingCutShort())
        return held > 0.0 ? minutes (held) + " minutes kept: not enough memory for " + minutes (chosen)
                          : "Nothing is kept: not enough memory for even 2 minutes";

    if (engine.getRing().getNumSamples() > 0 && mirror.getTotalSamples() <= 0)
        return "Recording, but not enough memory to show it";

    if (const auto history = engine.getHistory().getStatus(); history.kind == HistoryRecorder::Status::Kind::stopped)
        return "Recording, but the history is not kept on disk: " + history.problem;

    return {};
}

} // namespace quillomat
