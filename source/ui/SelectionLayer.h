// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ViewHold.h"
#include "ViewWindow.h"

#include <cstdint>
#include <optional>

namespace quillomat
{

// The selection over the waveform, the pointer gestures on the plot, and the overlays that show
// them: the preview while a drag selects, the selection (in two rectangles when it runs across
// the ring's end), the progress of its file, and the pulse at the edge a drag moves. The
// selection is kept as ring indices, so it stays on its audio; its rectangles are worked out
// from the view window.
//
// Gestures: a click freezes a live view and resumes a held one; a drag of a few pixels selects
// (holding a live view still under it); a drag that starts on the selection drags its file out;
// a right click on it opens its menu; a middle-button drag pans a held view; a double click
// resets the view. The layer belongs to the waveform view, which hands it its pointer events and
// paints its overlays. Message thread only.
class SelectionLayer
{
public:
    struct Selection
    {
        bool exists = false;
        std::int64_t start = -1; // ring index of the first selected sample
        std::int64_t end = -1;   // ring index of the last, inclusive
        bool wraps = false;      // end < start: the span runs across the ring's end
    };

    // What the layer asks of the view it lies over.
    struct View
    {
        virtual ~View() = default;
        virtual juce::Rectangle<int> plotArea() const = 0;
        virtual const ViewWindow& shownWindow() const = 0;
        virtual int ringSamples() const = 0;     // the copy's capacity
        virtual int recordedSamples() const = 0; // how much of it is recorded
        virtual bool snapsToGrid() const = 0;
        virtual bool panBy (int columns) = 0;     // a held view moved by whole columns, if it can be
        virtual void resetView() = 0;             // whole ring, live
        virtual void overlaysChanged() = 0;       // paint again
        virtual void overlayAreaChanged (juce::Rectangle<int>) = 0; // paint this part of the view again
        virtual void showCursor (const juce::MouseCursor&) = 0;
    };

    // What the layer asks of the window around the view.
    struct Actions
    {
        virtual ~Actions() = default;

        // A drag began on the selection: true while the drag waits for its file to be written.
        virtual bool dragOutSelection() = 0;
        // The drag moved on while it waits: true once the wait is over (dragged, or given up).
        virtual bool dragOutWhenWritten() = 0;

        // A right click on the selection, at this point of the view.
        virtual void selectionMenuRequested (juce::Point<int> inView) = 0;
    };

    SelectionLayer (View&, ViewHold&, Actions&);

    const Selection& current() const noexcept { return selection; }

    // Selects ring indices start..end (inclusive) as a finished drag leaves them.
    void select (std::int64_t start, std::int64_t end);

    // Drops the selection; and the preview, a press and a drag of the selection under way with it.
    void clear();
    void clearWithPreview();

    // Anything under way or shown: a selection, a preview, a drag.
    bool isShowingAnything() const noexcept { return selection.exists || isSelecting || previewVisible || exportDragArmed; }

    // The rectangles again, for the view window as it is now.
    void placeOnColumns();

    // The selection's first rectangle and the preview, as x offsets from the plot's left edge.
    juce::Range<int> getPixels() const noexcept { return { selectionPixelX, selectionPixelX + selectionPixelWidth }; }
    juce::Range<int> getPreviewPixels() const noexcept { return { previewPixelX, previewPixelX + previewPixelWidth }; }
    bool isPreviewVisible() const noexcept { return previewVisible; }
    bool isExportArmed() const noexcept { return exportDragArmed; }

    // How far the selection's file has been written, while it is.
    void showExportProgress (std::optional<float>);
    std::optional<float> getExportProgress() const noexcept { return exportProgress; }

    // A timer tick: the edge pulse fades; true while it shows, at this x of the plot.
    std::optional<int> advancePulse();

    // The overlays; the selection's rectangles only when they fit the plot as it is.
    void paint (juce::Graphics&, bool selectionFitsPlot) const;

    void mouseMove (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&);
    void mouseDrag (const juce::MouseEvent&);
    void mouseUp (const juce::MouseEvent&);

private:
    bool hits (juce::Point<int>) const;
    juce::Rectangle<float> progressFill (float progress) const;
    void followPointer (const juce::MouseEvent&);
    void commit();
    void panTo (juce::Point<int>);
    std::int64_t ringIndex (std::int64_t) const noexcept;

    View& view;
    ViewHold& hold;
    Actions& actions;

    Selection selection;
    int selectionPixelX = 0, selectionPixelWidth = 0, selectionWrapPixelX = 0, selectionWrapPixelWidth = 0;
    bool clickPending = false, isSelecting = false, previewVisible = false;
    bool exportDragArmed = false, dragOutWaiting = false, panning = false;
    juce::Point<int> dragAnchor, lastPanPosition;
    int previewPixelX = 0, previewPixelWidth = 0;
    int edgePulseTicks = 0, edgePulseX = -1;
    std::optional<float> exportProgress;

    JUCE_DECLARE_NON_COPYABLE (SelectionLayer)
};

} // namespace quillomat
