// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ViewHold.h"

#include <algorithm>

namespace quillomat
{

void ViewHold::holdForSelection()
{
    if (mode == Mode::live)
        moveTo (Mode::bySelection);
}

void ViewHold::holdOnTake()
{
    if (mode != Mode::onHistory)
        moveTo (Mode::onTake);
}

void ViewHold::showHistory()
{
    if (mode == Mode::onHistory)
        tellListeners (mode);
    else
        moveTo (Mode::onHistory);
}

void ViewHold::resumeByGesture()
{
    if (mode != Mode::onHistory)
        release();
}

void ViewHold::release()
{
    if (mode == Mode::live)
        engine.setFrozen (false); // clears the hold of a take that completed meanwhile
    else
        moveTo (Mode::live);
}

void ViewHold::releaseIfAutomatic()
{
    if (isAutomatic())
        release();
}

void ViewHold::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void ViewHold::moveTo (Mode next)
{
    const auto before = std::exchange (mode, next);

    if (before == next)
        return;

    engine.setFrozen (isHeld() && mode != Mode::onHistory);
    tellListeners (before);
}

void ViewHold::tellListeners (Mode before)
{
    for (auto* listener : listeners)
        listener->viewHoldChanged (before);
}

} // namespace quillomat
