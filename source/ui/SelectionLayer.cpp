// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "SelectionLayer.h"
#include "WaveformGeometry.h"

#include <algorithm>
#include <utility>

namespace quillomat
{
namespace
{
constexpr int edgePulseLength = 12; // ticks
constexpr int dragThreshold = 4;    // pixels a press must move to start a selection
} // namespace

SelectionLayer::SelectionLayer (View& v, ViewHold& h, Actions& a) : view (v), hold (h), actions (a) {}

std::int64_t SelectionLayer::ringIndex (std::int64_t index) const noexcept
{
    return wrapIndex (index, view.ringSamples());
}

void SelectionLayer::select (std::int64_t start, std::int64_t end)
{
    selection = { true, start, end, end < start };
    placeOnColumns();
    view.overlaysChanged();
}

void SelectionLayer::clear()
{
    selection = {};
    selectionPixelX = selectionPixelWidth = selectionWrapPixelX = selectionWrapPixelWidth = 0;
}

void SelectionLayer::clearWithPreview()
{
    clear();
    isSelecting = previewVisible = exportDragArmed = clickPending = false;
}

// The rectangles cover the columns that draw the selected samples.
void SelectionLayer::placeOnColumns()
{
    selectionPixelX = selectionPixelWidth = selectionWrapPixelX = selectionWrapPixelWidth = 0;

    if (! selection.exists)
        return;

    const auto& window = view.shownWindow();
    const auto columns = geometry::selectionColumns (selection.start, selection.end, window.start, window.length,
                                                     view.ringSamples(), view.plotArea().getWidth());
    selectionPixelX = columns.first.getStart();
    selectionPixelWidth = columns.first.getLength();
    selectionWrapPixelX = columns.second.getStart();
    selectionWrapPixelWidth = columns.second.getLength();
}

void SelectionLayer::showExportProgress (std::optional<float> progress)
{
    if (progress == exportProgress)
        return;

    const auto before = std::exchange (exportProgress, progress);

    // A fill that grows changes only between its old and new right edges (and the pixel each
    // edge shares): over a whole ring at a large size, painting the view again each step took
    // longer than a frame while the file was written.
    if (before.has_value() && progress.has_value())
    {
        const auto from = progressFill (*before), to = progressFill (*progress);
        const auto band = juce::Rectangle<float>::leftTopRightBottom (std::min (from.getRight(), to.getRight()), from.getY(),
                                                                       std::max (from.getRight(), to.getRight()), from.getBottom());
        view.overlayAreaChanged (band.getSmallestIntegerContainer().expanded (1, 0));
    }
    else
    {
        view.overlaysChanged();
    }
}

// The part of the selection a file being written fills when it is this far written.
juce::Rectangle<float> SelectionLayer::progressFill (float progress) const
{
    const auto area = view.plotArea();
    const auto done = juce::jlimit (0.0f, 1.0f, progress);
    return { (float) (area.getX() + selectionPixelX), (float) area.getY(), done * (float) selectionPixelWidth, (float) area.getHeight() };
}

std::optional<int> SelectionLayer::advancePulse()
{
    std::optional<int> shown;

    if (edgePulseTicks > 0 && edgePulseX >= 0)
        shown = edgePulseX;

    if (edgePulseTicks > 0)
        --edgePulseTicks;

    return shown;
}

//==============================================================================
void SelectionLayer::paint (juce::Graphics& g, bool selectionFitsPlot) const
{
    const auto area = view.plotArea();
    const int cx = area.getX(), cy = area.getY(), height = area.getHeight();
    const auto top = (float) cy, bottom = (float) area.getBottom();

    if (previewVisible && previewPixelWidth > 0)
    {
        const juce::Rectangle<int> preview (cx + previewPixelX, cy, previewPixelWidth, height);
        g.setColour (juce::Colours::yellow.withAlpha (0.2f));
        g.fillRect (preview);
        g.setColour (juce::Colours::yellow.withAlpha (0.7f));
        g.drawRect (preview.toFloat(), 1.0f);
        g.setColour (juce::Colours::yellow.withAlpha (0.25f));
        g.drawVerticalLine (preview.getX(), top, bottom);
        g.drawVerticalLine (preview.getRight(), top, bottom);
    }

    if (selectionFitsPlot && selection.exists && selectionPixelWidth > 0)
    {
        auto drawSelection = [&] (int x, int width)
        {
            const juce::Rectangle<int> selected (cx + x, cy, width, height);
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.fillRect (selected);
            g.setColour (juce::Colours::white);
            g.drawRect (selected.toFloat(), 1.0f);
        };

        drawSelection (selectionPixelX, selectionPixelWidth);

        if (selectionWrapPixelWidth > 0)
            drawSelection (selectionWrapPixelX, selectionWrapPixelWidth);

        // A file being written for the selection fills it from the left as it goes.
        if (exportProgress.has_value())
        {
            const auto fill = progressFill (*exportProgress);
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRect (fill);
            g.setColour (juce::Colours::yellow.withAlpha (0.8f));
            g.fillRect (fill.withTop (bottom - 3.0f));
        }
    }

    if (edgePulseTicks > 0 && edgePulseX >= 0)
    {
        g.setColour (juce::Colours::yellow.withAlpha ((float) edgePulseTicks / (float) edgePulseLength));
        g.drawVerticalLine (cx + edgePulseX, top, bottom);
    }
}

//==============================================================================
// The selection's hit area: its first rectangle, edges included.
bool SelectionLayer::hits (juce::Point<int> p) const
{
    if (! selection.exists || selectionPixelWidth <= 0)
        return false;

    const auto area = view.plotArea();
    const int left = area.getX() + selectionPixelX;
    return p.x >= left && p.x <= left + selectionPixelWidth && p.y >= area.getY() && p.y <= area.getBottom();
}

void SelectionLayer::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (hits (p))
        view.showCursor (juce::MouseCursor::DraggingHandCursor);
    else if (view.plotArea().contains (p))
        view.showCursor (juce::MouseCursor::CrosshairCursor);
    else
        view.showCursor (juce::MouseCursor::NormalCursor);
}

void SelectionLayer::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (e.mods.isPopupMenu())
    {
        // A right click on the selection offers what can be done with it.
        if (hits (p))
            actions.selectionMenuRequested (p);

        return;
    }

    isSelecting = clickPending = previewVisible = exportDragArmed = dragOutWaiting = false;

    if (hits (p))
    {
        exportDragArmed = true; // the first drag event exports and drags the take out
        return;
    }

    if (e.mods.isMiddleButtonDown() && hold.isHeld())
    {
        panning = true;
        clearWithPreview();
        lastPanPosition = p;
        return;
    }

    if (e.mods.isLeftButtonDown() && view.plotArea().contains (p))
    {
        dragAnchor = p;
        clickPending = true;
    }
}

void SelectionLayer::mouseDrag (const juce::MouseEvent& e)
{
    if (panning)
    {
        panTo (e.getPosition());
        return;
    }

    if (exportDragArmed && selection.exists)
    {
        exportDragArmed = false; // one press exports at most once
        dragOutWaiting = actions.dragOutSelection();
        return;
    }

    if (dragOutWaiting)
    {
        dragOutWaiting = ! actions.dragOutWhenWritten();
        return;
    }

    if (clickPending)
    {
        if (e.getDistanceFromDragStart() < dragThreshold)
            return;

        // A drag of a few pixels starts a selection, and holds a live view still under it.
        isSelecting = true;
        clickPending = false;
        previewVisible = true;
        hold.holdForSelection();
    }

    if (isSelecting)
        followPointer (e);
}

void SelectionLayer::followPointer (const juce::MouseEvent& e)
{
    const auto area = view.plotArea();
    const int width = area.getWidth();

    if (view.recordedSamples() <= 0 || width <= 0)
        return;

    int a = juce::jlimit (0, width, dragAnchor.x - area.getX());
    int b = juce::jlimit (0, width, e.getPosition().x - area.getX());

    if (view.snapsToGrid())
    {
        a = geometry::snapPixelToGrid (a, width, geometry::gridDivisions);
        b = geometry::snapPixelToGrid (b, width, geometry::gridDivisions);
    }

    const int x = std::min (a, b);
    const int w = std::abs (b - a);

    if (x != previewPixelX || w != previewPixelWidth)
    {
        edgePulseX = b;
        edgePulseTicks = edgePulseLength;
    }

    previewPixelX = x;
    previewPixelWidth = w;
    previewVisible = true;
    view.overlaysChanged();
}

void SelectionLayer::mouseUp (const juce::MouseEvent& e)
{
    view.showCursor (juce::MouseCursor::NormalCursor);
    dragOutWaiting = false;

    if (panning)
    {
        panning = clickPending = previewVisible = isSelecting = false;
        return;
    }

    const int clicks = e.getNumberOfClicks();

    if (clicks == 1 && clickPending)
    {
        // A click freezes a live view and resumes a held one.
        clickPending = false;

        if (hold.isHeld())
            hold.resumeByGesture();
        else
            hold.holdByUser();

        view.overlaysChanged();
        return;
    }

    if (clicks == 2)
    {
        // Whole ring, live, nothing selected.
        clickPending = previewVisible = isSelecting = exportDragArmed = false;
        view.resetView();
        return;
    }

    if (isSelecting && previewVisible && previewPixelWidth > 0)
    {
        commit();
        return;
    }

    clickPending = previewVisible = false;
}

// The preview becomes the selection: the samples drawn in the columns it covers, as ring indices.
void SelectionLayer::commit()
{
    isSelecting = clickPending = previewVisible = false;

    const auto& window = view.shownWindow();
    const int width = view.plotArea().getWidth();
    const int x0 = juce::jlimit (0, width, previewPixelX);
    const int x1 = juce::jlimit (0, width, previewPixelX + previewPixelWidth);
    const auto offsets = geometry::offsetsUnderColumns (x0, x1, window.length, width);

    if (width <= 0 || window.length <= 0 || offsets.isEmpty())
    {
        view.overlaysChanged();
        return;
    }

    select (ringIndex (window.start + offsets.first), ringIndex (window.start + offsets.last));
}

// Dragging with the middle button moves a held view by whole columns: to the right, towards
// older audio. The selection does not follow.
void SelectionLayer::panTo (juce::Point<int> pointer)
{
    isSelecting = exportDragArmed = clickPending = previewVisible = false;
    const int dx = pointer.x - lastPanPosition.x;
    lastPanPosition = pointer;

    if (view.panBy (dx))
        clearWithPreview();
}

} // namespace quillomat
