// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "RecoveryNotice.h"
#include "ToastCard.h"

namespace quillomat
{

RecoveryNotice::RecoveryNotice()
{
    setComponentID ("recoveryNotice");

    showButton.setComponentID ("showHistories");
    showButton.onClick = [this]
    {
        // The card hides before the callback runs, so it is gone even when the callback opens the
        // list.
        setVisible (false);

        if (onShowRequested)
            onShowRequested();
    };

    dismissButton.setComponentID ("dismissRecovery");
    dismissButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (showButton);
    addAndMakeVisible (dismissButton);
    setVisible (false);
}

void RecoveryNotice::show()
{
    setVisible (true);
    // Raised above its siblings without taking keyboard focus, so it sits over the waveform.
    toFront (false);
}

void RecoveryNotice::resized()
{
    // The buttons share the bottom 28 px of the area inset by 18 and 10: "Not now" takes the
    // rightmost 90 px, and "Show" the 90 px to its left after an 8 px gap.
    auto buttons = getLocalBounds().reduced (18, 10).removeFromBottom (28);
    dismissButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    showButton.setBounds (buttons.removeFromRight (90));
}

void RecoveryNotice::paint (juce::Graphics& g)
{
    paintToastCard (g, getLocalBounds().toFloat().reduced (2.0f), 1.0f, {}, 1);

    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (plainFont (15.0f));
    // The text leaves out the bottom 34 px: the 28 px button row and a 6 px gap.
    g.drawFittedText (text, getLocalBounds().reduced (18, 10).withTrimmedBottom (34), juce::Justification::centredLeft, 2);
}

} // namespace quillomat
