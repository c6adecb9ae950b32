// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// JUCE's own step of its message loop, which a program without a modal loop pumps by hand.

#pragma once

#include <juce_events/juce_events.h>

#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace quillomat::support
{
#if JUCE_MAJOR_VERSION >= 8
using juce::detail::dispatchNextMessageOnSystemQueue;
#else
using juce::dispatchNextMessageOnSystemQueue;
#endif

// Handles every message waiting, as a host's message loop does while it idles.
inline void dispatchPendingMessages()
{
    while (dispatchNextMessageOnSystemQueue (true)) {}
}
} // namespace quillomat::support
