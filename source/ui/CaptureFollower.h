// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "RingMirror.h"
#include "ViewHold.h"
#include "WaveformView.h"
#include "engine/CaptureEngine.h"

#include <functional>

namespace quillomat
{

// The window following the capture engine, a timer tick at a time: it brings the window's copy
// up to the ring while the view is live (and fills in the recording's history), holds the view
// on each take Playback Capture completes, selected from its first sustained sound to just
// before its stop, lets go of that hold when the transport starts again, and marks the recent
// takes. While an export reads the copy (copyInUse), the copy and the hold stay as they are.
//
// Message thread only.
class CaptureFollower : public ViewHold::Listener
{
public:
    CaptureFollower (CaptureEngine&, RingMirror&, WaveformView&, ViewHold&, std::function<bool()> copyInUse);

    // A timer tick, in three steps: the copy brought up to the ring while the view is live;
    // the take completed or the transport started since the last tick; the recent takes' marks.
    void followTheRing();
    void followCaptureEvents();
    void markRecentTakes();

    // Holds the view on ring indices first..last of the copy, as on a take Playback Capture
    // found (a press on a recent take's mark).
    void holdTakeOf (int first, int last);

    // Why the window records or keeps less than it should, or nothing when all is well.
    juce::String describeRecording (bool audioInputOpen) const;

    // ViewHold::Listener: a view held from live shows the ring as far as it is written.
    void viewHoldChanged (ViewHold::Mode before) override;

private:
    bool holdCompletedTake();
    void catchUp();

    CaptureEngine& engine;
    RingMirror& mirror;
    WaveformView& view;
    ViewHold& hold;
    std::function<bool()> copyInUse;

    JUCE_DECLARE_NON_COPYABLE (CaptureFollower)
};

} // namespace quillomat
