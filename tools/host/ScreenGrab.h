// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillomat::host
{

// What the screen shows of a rectangle, read back from the X server: the plug-in draws into a
// window of its own embedded in the host's, so only the server holds the composed picture.
// An invalid image without a display.
juce::Image grabScreen (juce::Rectangle<int> area);

// Whether the X server shows the window (a top-level window's native handle): a window manager
// maps it only once it has framed and placed it.
bool isViewable (void* nativeWindow);

} // namespace quillomat::host
