// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillomat
{

// The recent takes, marked along the top edge of the waveform: a bar over the columns each
// take covers, with a tab where it begins. A press on a mark picks its take. Presses anywhere
// else pass through to the waveform below.
class TakeMarkers : public juce::Component
{
public:
    static constexpr int height = 14;

    TakeMarkers();

    // The marks, as column ranges of this component, in the order the window listed them.
    void showMarks (std::vector<juce::Range<int>> columns);
    const std::vector<juce::Range<int>>& getMarks() const noexcept { return marks; }

    // The mark under a point of this component, or -1.
    int markAt (juce::Point<int>) const;

    // Heard with the index of the mark pressed.
    std::function<void (int)> onMarkClicked;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    std::vector<juce::Range<int>> marks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeMarkers)
};

} // namespace quillomat
