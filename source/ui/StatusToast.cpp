// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "StatusToast.h"
#include "ToastCard.h"

namespace quillomat
{
namespace
{
constexpr int fadeTicks = 30;
}

StatusToast::StatusToast()
{
    setComponentID ("statusToast");
    setVisible (false);
    // Clicks pass through it and its children to what lies beneath.
    setInterceptsMouseClicks (false, false);
}

void StatusToast::show (const juce::String& text)
{
    message = text;
    // Showing again restarts the full count, even mid-fade.
    remainingTicks = ticksShown;
    setVisible (true);
    repaint();
}

void StatusToast::tick()
{
    if (! isVisible())
        return;

    --remainingTicks;

    // Repaints only in the last fadeTicks ticks, where the fade changes; 15 left gives paint a
    // fade of 0.5.
    if (remainingTicks <= 0)
        setVisible (false);
    else if (remainingTicks < fadeTicks)
        repaint();
}

void StatusToast::paint (juce::Graphics& g)
{
    const float fade = juce::jlimit (0.0f, 1.0f, (float) remainingTicks / (float) fadeTicks);
    paintToastCard (g, getLocalBounds().toFloat().reduced (2.0f), fade, message, 2);
}

} // namespace quillomat
