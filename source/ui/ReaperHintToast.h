// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillomat
{

// The tip shown once per instance when the host is REAPER: switch off Anticipative FX for the
// track. It stays up for ten seconds of the window's ticks, fading in and out; a press inside it
// dismisses it and does nothing else.
class ReaperHintToast : public juce::Component
{
public:
    static constexpr int ticksShown = 600; // ten seconds at 60 Hz

    ReaperHintToast();
    ~ReaperHintToast() override;

    void show();
    void dismiss();

    // One tick of the window's timer: counts down, and hides the tip at the end.
    void tick();

    int getRemainingTicks() const noexcept { return remainingTicks; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    int remainingTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReaperHintToast)
};

} // namespace quillomat
