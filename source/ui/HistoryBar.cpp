// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "HistoryBar.h"
#include "Fonts.h"

namespace quillomat
{

HistoryBar::HistoryBar()
{
    setComponentID ("historyBar");

    liveButton.setComponentID ("backToLive");
    liveButton.onClick = [this]
    {
        if (onBackToLive)
            onBackToLive();
    };

    listButton.setComponentID ("listHistories");
    listButton.onClick = [this]
    {
        if (onListRequested)
            onListRequested();
    };

    addAndMakeVisible (liveButton);
    addAndMakeVisible (listButton);
    // Starts hidden; showHistory shows the bar once it gets a non-empty description.
    setVisible (false);
}

void HistoryBar::showHistory (const juce::String& newDescription)
{
    // An unchanged description skips both the visibility change and the repaint.
    if (newDescription == description)
        return;

    description = newDescription;
    setVisible (description.isNotEmpty());
    repaint();
}

void HistoryBar::resized()
{
    auto area = getLocalBounds().reduced (3);
    // The buttons take the right end, inset 3 px: 110 px for "Back to live", a 6 px gap, then 90
    // px for "Histories", 209 px in all.
    liveButton.setBounds (area.removeFromRight (110));
    area.removeFromRight (6);
    listButton.setBounds (area.removeFromRight (90));
}

void HistoryBar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (plainFont (13.0f));
    // The text is kept left of the buttons: it loses 10 px on each side and then 212 px more on
    // the right, so it stops 13 px short of "Histories".
    g.drawFittedText ("Recovered: " + description, getLocalBounds().reduced (10, 0).withTrimmedRight (212),
                      juce::Justification::centredLeft, 1);
}

} // namespace quillomat
