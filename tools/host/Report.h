// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

namespace quillomat::host
{

// What a check saw, line by line; it passed when nothing failed.
class Report
{
public:
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "  ok    " : "  FAIL  ") << what << std::endl;
        failures += ok ? 0 : 1;
    }

    void info (const juce::String& what) { std::cout << "  " << what << std::endl; }
    void heading (const juce::String& what) { std::cout << what << std::endl; }
    bool passed() const { return failures == 0; }

private:
    int failures = 0;
};

} // namespace quillomat::host
