// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// JUCE's assertions as faults. Built with them live (QUILLOMAT_ASSERTIONS), JUCE writes each one
// that fires to its log, and a leak it finds at exit too; a test program hands them to its own
// way of failing.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <functional>

namespace quillomat::support
{

// Calls onFault for each assertion that fires from now on, on the thread it fires on. Every
// message JUCE logs still reaches the standard error. The logger lives until the program ends:
// a leak is reported while its statics are destroyed.
inline void treatAssertionsAsFaults (std::function<void (const juce::String&)> onFault)
{
    struct FaultLogger : juce::Logger
    {
        explicit FaultLogger (std::function<void (const juce::String&)> f) : onFault (std::move (f)) {}

        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());

            if (message.startsWith ("JUCE Assertion failure"))
                onFault (message);
        }

        std::function<void (const juce::String&)> onFault;
    };

#if JUCE_LOG_ASSERTIONS
    juce::Logger::setCurrentLogger (new FaultLogger (std::move (onFault)));
#else
    juce::ignoreUnused (onFault);
#endif
}

} // namespace quillomat::support
