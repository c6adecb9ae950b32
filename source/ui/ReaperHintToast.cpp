// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ReaperHintToast.h"
#include "ToastCard.h"

namespace quillomat
{
namespace
{
constexpr int ticksPerSecond = 60;
}

ReaperHintToast::ReaperHintToast()
{
    setComponentID ("reaperHint");
    setVisible (false);
}

ReaperHintToast::~ReaperHintToast() = default;

void ReaperHintToast::show()
{
    remainingTicks = ticksShown;
    setVisible (true);
    repaint();
}

// A press inside the tip dismisses it and does nothing else.
void ReaperHintToast::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

void ReaperHintToast::dismiss()
{
    remainingTicks = 0;
    setVisible (false);
}

void ReaperHintToast::tick()
{
    if (! isVisible())
        return;

    const int remaining = remainingTicks;
    remainingTicks = remaining - 1;

    if (remaining > 1)
        repaint();
    else
        setVisible (false);
}

void ReaperHintToast::paint (juce::Graphics& g)
{
    // Fades in over its first 20 ticks and out over its last second.
    const int t = remainingTicks;
    float fade = 1.0f;

    if (t >= ticksShown - 19)
        fade = juce::jlimit (0.0f, 1.0f, (float) (ticksShown - t) / 20.0f);
    else if (t <= ticksPerSecond - 1)
        fade = (float) t / (float) ticksPerSecond;

    paintToastCard (g, getLocalBounds().toFloat().reduced (6.0f), fade * fade,
                    "REAPER TIP:\nIf Quillomat is inserted on a normal track,\n"
                    "disable Anticipative FX to avoid chopped or softened transients.\n\n"
                    "Right-click track -> Track performance options -> Prevent anticipative FX.",
                    4);
}

} // namespace quillomat
