// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Waiting for another thread's work: on a condition, never on the clock. The bound only keeps
// a broken build from hanging; a busy machine never comes near it.

#pragma once

#include <chrono>
#include <thread>

namespace quillomat::support
{

template <typename Condition>
bool eventually (Condition&& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (3);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

} // namespace quillomat::support
