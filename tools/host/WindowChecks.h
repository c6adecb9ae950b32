// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "Loading.h"
#include "Report.h"

namespace quillomat::host
{

// Opens the window on the X display, plays into it and checks what the screen shows; saves the
// screen as a PNG when a path is given.
bool runWindow (LoadedPlugin&, const juce::String& pngPath, Report&);

// Opens the window, plays a take and stops, prints "ready X Y" (a screen point on the selected
// take) and keeps the window up for a real pointer to drag from.
bool runDrag (LoadedPlugin&, Report&);

// Opens the window, plays a take from timeline sample timelineStart with its sound from
// toneFrom, stops, prints "ready TAKES_FOLDER" and keeps the window up for Ctrl+S to save it.
bool runTimelineTake (LoadedPlugin&, juce::int64 timelineStart, juce::int64 toneFrom, Report&);

} // namespace quillomat::host
