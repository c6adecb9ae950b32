// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "engine/TakeDetector.h"

#include <vector>

namespace quillomat
{

// Whether the waveform view is live or held, and what holds it: the one owner of that mode.
//  - live: the view follows the newest audio, and the ring records every block;
//  - held by the user: Freeze, or a click on a live view;
//  - held by a selection: a selection dragged on a live view, until it is let go of;
//  - held on a take: Playback Capture found one, or the mark of a recent take was pressed;
//  - on a kept history: the view shows a history from disk instead of the ring, until the way
//    back to live is taken. The ring records every block meanwhile, as with a live view.
// While the view is held (but for a kept history) the ring records only what Playback Capture
// records through a hold; the engine learns of every change here (TakeDetector::setFrozen) and
// keeps no mode of its own beyond the hold a completed take puts on the ring until the next
// transport start.
//
// Each transition is one method. Listeners hear of every change of mode, in the order they
// were added, with the mode before it. Message thread only.
class ViewHold
{
public:
    enum class Mode
    {
        live,
        byUser,
        bySelection,
        onTake,
        onHistory
    };

    // Heard on every change of mode, and when another kept history replaces the one shown.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void viewHoldChanged (Mode before) = 0;
    };

    explicit ViewHold (TakeDetector& engineHold) : engine (engineHold) {}

    Mode getMode() const noexcept { return mode; }
    bool isHeld() const noexcept { return mode != Mode::live; }

    // Held by a selection or a take rather than by the user: Esc or a transport start lets go.
    bool isAutomatic() const noexcept { return mode == Mode::bySelection || mode == Mode::onTake; }

    // Freeze, or a click on a live view.
    void holdByUser() { moveTo (Mode::byUser); }

    // A selection dragged on a live view holds it; a view held already stays as it is held.
    void holdForSelection();

    // Playback Capture found a take, or a take's mark was pressed; over a kept history the view
    // stays on the history, with the take selected.
    void holdOnTake();

    // A kept history is shown instead of the ring, or another in place of the one shown:
    // listeners hear of either.
    void showHistory();
    bool isOnHistory() const noexcept { return mode == Mode::onHistory; }

    // A click or double click on a held view: the live view again, but a kept history is left
    // only by the way back to live (release()).
    void resumeByGesture();

    // The live view again, with the ring recording every block: Freeze let go of, a click on a
    // held view, a double click, Refresh, or Playback Capture switched. Also lets go of the
    // hold a completed take put on the ring.
    void release();

    // Esc, or a transport start: lets go of a hold the user did not make.
    void releaseIfAutomatic();

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener*);

private:
    void moveTo (Mode);
    void tellListeners (Mode before);

    TakeDetector& engine;
    Mode mode = Mode::live;
    std::vector<Listener*> listeners;
};

} // namespace quillomat
