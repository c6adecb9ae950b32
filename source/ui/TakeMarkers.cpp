// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeMarkers.h"

namespace quillomat
{
namespace
{
const juce::Colour markColour { 0xffffb347 };
constexpr int tabWidth = 9; // the tab at a take's start, and the least a mark can be pressed on
}

TakeMarkers::TakeMarkers()
{
    setComponentID ("takeMarkers");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TakeMarkers::showMarks (std::vector<juce::Range<int>> columns)
{
    if (columns == marks)
        return;

    marks = std::move (columns);
    repaint();
}

int TakeMarkers::markAt (juce::Point<int> p) const
{
    if (p.y < 0 || p.y >= getHeight())
        return -1;

    // The newest mark is listed first and wins where marks overlap.
    for (size_t i = 0; i < marks.size(); ++i)
        if (p.x >= marks[i].getStart() && p.x < std::max (marks[i].getEnd(), marks[i].getStart() + tabWidth))
            return (int) i;

    return -1;
}

void TakeMarkers::paint (juce::Graphics& g)
{
    // Oldest first, so the newest lies on top.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
    {
        const auto x = (float) mark->getStart();
        const auto width = (float) std::max (1, mark->getLength());

        g.setColour (markColour.withAlpha (0.45f));
        g.fillRect (x, 1.0f, width, 3.0f);

        juce::Path tab;
        tab.addTriangle (x, 0.0f, x + (float) tabWidth, 0.0f, x, (float) height - 2.0f);
        g.setColour (markColour.withAlpha (0.9f));
        g.fillPath (tab);
    }
}

bool TakeMarkers::hitTest (int x, int y)
{
    return markAt ({ x, y }) >= 0;
}

void TakeMarkers::mouseDown (const juce::MouseEvent& e)
{
    const int mark = markAt (e.getPosition());

    if (mark >= 0 && e.mods.isLeftButtonDown() && onMarkClicked != nullptr)
        onMarkClicked (mark);
}

} // namespace quillomat
