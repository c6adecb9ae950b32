// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where everything sits in a window of a given size: the toolbar with the amplitude column,
// the preferences panel and its rows, the kept histories' list, notice and bar, the REAPER tip
// and the waveform. Pure functions, so the components that lay themselves out and the tests
// read the same rectangles.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include "WaveformGeometry.h"

#include <algorithm>

namespace quillomat::layout
{

using Rect = juce::Rectangle<int>;

// The waveform: the window less 4 px on each side and the strip above the toolbar.
inline Rect waveform (Rect window) noexcept
{
    return geometry::plotArea (window.getWidth(), window.getHeight());
}

struct ToolbarBounds
{
    Rect freeze, capture, refresh, mid, side, stereo, zoom, amp, logo;
};

// The toolbar along the bottom and the amplitude slider in a column at the right, within a
// 6 px margin; the logo takes what the toolbar leaves.
inline ToolbarBounds toolbar (Rect window) noexcept
{
    ToolbarBounds b;
    auto area = window.reduced (6);

    const auto ampColumn = area.removeFromRight (24);
    b.amp = { ampColumn.getX() + 2, area.getY() + area.getHeight() / 2 - 70, ampColumn.getWidth() - 4, 140 };

    auto strip = area.removeFromBottom (30);
    b.freeze = strip.removeFromLeft (80);
    b.capture = strip.removeFromLeft (30).reduced (1);
    b.refresh = strip.removeFromLeft (30).reduced (3, 4);

    auto modes = strip.removeFromLeft (120);
    b.mid = modes.removeFromLeft (30);
    b.side = modes.removeFromLeft (30);
    b.stereo = modes.removeFromLeft (40);

    b.zoom = strip.removeFromRight (150).reduced (5, 2);
    b.logo = strip.reduced (4, 2);
    return b;
}

struct PanelBounds
{
    Rect box;    // the panel itself: the window less a sixth of its size on each side
    Rect inside; // where its texts go
    Rect grid, bufferLabel, bufferBox, hueLabel, hue;
    Rect takesLabel, takesFolder, takeFormat;
    Rect keepHistory, historyNote, keptHistories;
};

// The least height of the panel's box: room for its rows and its footer.
inline constexpr int preferencesPanelMinHeight = 276;

inline PanelBounds preferencesPanel (Rect window) noexcept
{
    PanelBounds b;
    b.box = window.reduced (window.getWidth() / 6, window.getHeight() / 6);

    if (b.box.getHeight() < preferencesPanelMinHeight)
        b.box = b.box.withSizeKeepingCentre (b.box.getWidth(), std::min (preferencesPanelMinHeight, window.getHeight()));

    b.inside = b.box.reduced (20);

    auto rows = b.inside;
    rows.removeFromTop (60); // the title and the note
    b.grid = rows.removeFromTop (24).withTrimmedRight (20);
    rows.removeFromTop (8);

    auto bufferRow = rows.removeFromTop (24);
    b.bufferLabel = bufferRow.removeFromLeft (110);
    b.bufferBox = bufferRow.removeFromLeft (140);
    rows.removeFromTop (8);

    auto hueRow = rows.removeFromTop (24);
    b.hueLabel = hueRow.removeFromLeft (80);
    b.hue = hueRow.withTrimmedRight (200);
    rows.removeFromTop (8);

    // Where takes go (a button that shows the folder and chooses another) and their format.
    auto takesRow = rows.removeFromTop (24);
    b.takesLabel = takesRow.removeFromLeft (80);
    b.takeFormat = takesRow.removeFromRight (std::min (140, takesRow.getWidth() / 3));
    b.takesFolder = takesRow.withTrimmedRight (8);
    rows.removeFromTop (8);

    // Whether the history is kept on disk, and where (or why not).
    auto historyRow = rows.removeFromTop (24);
    b.keepHistory = historyRow.removeFromLeft (190);
    b.keptHistories = historyRow.removeFromRight (std::min (140, historyRow.getWidth() / 3));
    b.historyNote = historyRow.withTrimmedRight (8);
    return b;
}

struct RecoveryBounds
{
    Rect box, inside, list, open, remove, close;
};

// The list of kept histories: a box where the preferences' box is, the list filling it above a
// row of buttons.
inline RecoveryBounds recoveryPanel (Rect window) noexcept
{
    RecoveryBounds b;
    b.box = preferencesPanel (window).box;
    b.inside = b.box.reduced (20);

    auto rows = b.inside;
    rows.removeFromTop (52); // the title and the folder
    auto buttons = rows.removeFromBottom (28);
    rows.removeFromBottom (8);
    b.list = rows;
    b.open = buttons.removeFromLeft (100);
    buttons.removeFromLeft (8);
    b.remove = buttons.removeFromLeft (100);
    b.close = buttons.removeFromRight (100);
    return b;
}

// The news of histories that ended unexpectedly: a card centred at the top of the waveform.
inline Rect recoveryNotice (Rect window) noexcept
{
    const int width = std::min (window.getWidth(), 620) - 20;
    return { (window.getWidth() - width) / 2, waveform (window).getY() + 24, width, 96 };
}

// While a kept history is shown: a bar along the top of the waveform, under the take marks.
inline Rect historyBar (Rect window) noexcept
{
    const auto plot = waveform (window);
    return { plot.getX() + 8, plot.getY() + 18, std::max (0, plot.getWidth() - 16), 30 };
}

// The REAPER tip: 650 px wide and centred once the window is 670 px wide, just over the toolbar.
inline Rect reaperHint (Rect window) noexcept
{
    const int width = std::min (window.getWidth(), 670) - 20;
    return { (window.getWidth() - width) / 2, window.getHeight() - 135, width, 95 };
}

// What the window just did with a take: a line centred over the bottom of the waveform.
inline Rect statusToast (Rect window) noexcept
{
    const int width = std::min (window.getWidth(), 720) - 40;
    return { (window.getWidth() - width) / 2, window.getHeight() - 104, width, 64 };
}

} // namespace quillomat::layout
