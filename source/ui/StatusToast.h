// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillomat
{

// A short line saying what the window just did with a take ("Saved ... in ..."), shown for
// three seconds of the window's ticks and fading out over the last. It takes no presses.
class StatusToast : public juce::Component
{
public:
    static constexpr int ticksShown = 180; // three seconds at 60 Hz

    StatusToast();

    void show (const juce::String& message);
    const juce::String& getMessage() const noexcept { return message; }

    // One tick of the window's timer: counts down, and hides the line at the end.
    void tick();

    void paint (juce::Graphics&) override;

private:
    juce::String message;
    int remainingTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusToast)
};

} // namespace quillomat
