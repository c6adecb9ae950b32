// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopePicture.h"

#include <cstdint>
#include <vector>

namespace quillomat
{

// The middle of the waveform, where the backdrop is the same in every column: the envelope drawn
// over the backdrop into an image kept from frame to frame, so that a frame copies it rather than
// draws it. The image is a ring of the picture's columns: when the picture moves by whole columns
// only the offset moves and the image is copied in two parts; only columns the picture says
// changed are drawn again.
//
// Drawing happens in paint, newest columns first, for at most a few milliseconds a paint; what is
// left waits for the next one (continueDrawing asks for it). Columns that have not been drawn yet
// for a new window show the bare backdrop; columns drawn again in a new look show the old look
// until they are. Each column keeps the look it was drawn in: the outline's width and the glow
// follow the input level for new columns, not for the whole picture.
//
// Message thread only.
class EnvelopeStrip : public juce::Component
{
public:
    explicit EnvelopeStrip (const EnvelopePicture&);

    // The window's size, and the strip's bounds within it (set apart, as for any component).
    void setWindow (juce::Rectangle<int> window);

    void setLook (const EnvelopePicture::Look& newLook) noexcept { look = newLook; }

    // The picture changed as it says.
    void pictureChanged (const EnvelopePicture::Change&);

    // Every column is drawn again in the look set last.
    void redrawAll();

    // Every column shows as the picture and the look have it.
    bool isComplete() const noexcept { return pendingCount == 0; }

    // Asks for the paint that draws the columns still waiting.
    void continueDrawing();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Range<int> shownColumns() const noexcept;
    juce::Rectangle<int> areaOf (juce::Range<int> columns) const noexcept;
    juce::Rectangle<int> rowsDrawn() const;
    void markPending (juce::Range<int> columns);
    bool prepareImage (int scale);
    void drawPending();
    void drawColumns (juce::Range<int> columns);
    void paintDirectly (juce::Graphics&) const;

    const EnvelopePicture& picture;
    EnvelopePicture::Look look;
    juce::Rectangle<int> window, plot;

    juce::Image image;          // the ring of columns, at the screen's pixel density
    juce::Image backdropColumn; // one column of the backdrop, as tall as the image
    int imageScale = 0;
    int ringOffset = 0;         // the image column that holds the picture's column 0
    bool imageCleared = false;  // the image awaits the bare backdrop

    std::vector<std::uint8_t> pending; // per picture column: still to be drawn
    int pendingCount = 0;
    juce::Rectangle<int> lastRowsDrawn; // where the envelope reached since the strip last moved
};

} // namespace quillomat
