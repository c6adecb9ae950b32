// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The pointer and the keys on the window's own surface: selecting, clicking, panning,
// zooming, the cursor and Esc.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "WaveformGeometry.h"

#include <cmath>

namespace geometry = quillomat::geometry;

namespace
{
constexpr int dragThreshold = 4; // pixels a press must move to start a selection
}

bool QuillomatAudioProcessorEditor::waveformAreaContains (juce::Point<int> p) const
{
    return getWaveformBounds().contains (p);
}

bool QuillomatAudioProcessorEditor::selectionHitTest (juce::Point<int> p) const
{
    if (! hasSelection || selectionPixelWidth <= 0)
        return false;

    const auto area = getWaveformBounds();
    const int left = area.getX() + selectionPixelX;
    return p.x >= left && p.x <= left + selectionPixelWidth && p.y >= area.getY() && p.y <= area.getBottom();
}

void QuillomatAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (selectionHitTest (p))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (waveformAreaContains (p))
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QuillomatAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void QuillomatAudioProcessorEditor::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void QuillomatAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (preferencesVisible)
    {
        // A press inside the panel is swallowed; one outside closes it and does nothing else.
        if (! getPreferencesPanelBounds().contains (p))
            setPreferencesVisible (false);

        return;
    }

    if (reaperHint.isVisible() && reaperHint.getBounds().contains (p))
    {
        reaperHint.remainingTicks = 0;
        reaperHint.setVisible (false);
        repaint();
        return;
    }

    if (e.mods.isPopupMenu())
    {
        // A right click on the selection clears it; the view stays as it is.
        if (selectionHitTest (p))
        {
            dropSelectionAndPreview();
            repaint();
        }

        return;
    }

    isSelecting = clickPending = previewVisible = exportDragArmed = false;

    if (selectionHitTest (p))
    {
        exportDragArmed = true; // the first drag event exports and drags the take out
        return;
    }

    if (e.mods.isMiddleButtonDown() && viewIsHeld())
    {
        isPanning = true;
        dropSelectionAndPreview();
        selectionWrapPixelX = selectionWrapPixelWidth = 0;
        lastPanPosition = p;
        return;
    }

    if (e.mods.isLeftButtonDown() && waveformAreaContains (p))
    {
        dragAnchor = p;
        clickPending = true;
    }

    if (e.mods.isLeftButtonDown() && logoBounds.contains (p))
        showLogoMenu();
}

void QuillomatAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (isPanning)
    {
        panStep (e.getPosition());
        return;
    }

    if (exportDragArmed && hasSelection)
    {
        dragOutSelection();
        exportDragArmed = false; // one press exports at most once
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

        if (! processor.isFrozen())
        {
            autoFrozen = true;
            setFrozen (true);
        }
    }

    if (isSelecting)
        updatePreviewFromMouse (e);
}

void QuillomatAudioProcessorEditor::updatePreviewFromMouse (const juce::MouseEvent& e)
{
    const auto area = getWaveformBounds();
    const int width = area.getWidth();

    if (mirrorValidSamples <= 0 || width <= 0)
        return;

    int a = juce::jlimit (0, width, dragAnchor.x - area.getX());
    int b = juce::jlimit (0, width, e.getPosition().x - area.getX());

    if (showGrid)
    {
        a = SnapPixelToGrid (a, width, geometry::gridDivisions);
        b = SnapPixelToGrid (b, width, geometry::gridDivisions);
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
    repaint();
}

void QuillomatAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Presses on the open panel are swallowed, and so is a double click on it.
    if (preferencesVisible)
        return;

    if (isPanning)
    {
        isPanning = clickPending = previewVisible = isSelecting = false;
        return;
    }

    const int clicks = e.getNumberOfClicks();

    if (clicks == 1 && clickPending)
    {
        // A click freezes a live view and resumes a held one.
        clickPending = false;
        const bool frozen = processor.isFrozen();

        if (! frozen)
            autoFrozen = false;

        setFrozen (! frozen);
        repaint();
        return;
    }

    if (clicks == 2)
    {
        resetView();
        return;
    }

    if (isSelecting && previewVisible && previewPixelWidth > 0)
    {
        commitSelection();
        return;
    }

    clickPending = previewVisible = false;
}

// A double click: whole ring, live, nothing selected.
void QuillomatAudioProcessorEditor::resetView()
{
    clickPending = previewVisible = isSelecting = exportDragArmed = autoFrozen = false;
    zoomSlider.setValue (1.0, juce::dontSendNotification);
    zoomFactor = 1.0f;
    processor.zoomFactor = 1.0f;
    setFrozen (false);
    clearSelection();
    invalidateWaveformCache();
    repaint();
}

// The preview becomes the selection: the samples whose columns it covers, as ring indices.
void QuillomatAudioProcessorEditor::commitSelection()
{
    isSelecting = clickPending = previewVisible = false;

    const int width = getWaveformBounds().getWidth();

    if (width <= 0 || visibleSamples <= 0)
    {
        repaint();
        return;
    }

    const int x0 = juce::jlimit (0, width, previewPixelX);
    const int x1 = juce::jlimit (0, width, previewPixelX + previewPixelWidth);
    const double samplesPerPixel = (double) visibleSamples / (double) width;
    const auto start = (std::int64_t) std::floor ((double) viewStartIndex + samplesPerPixel * x0);
    const auto end = (std::int64_t) std::ceil ((double) viewStartIndex + samplesPerPixel * x1) - 1;

    selectionStartSample = normalizeToBuffer (start);
    selectionEndSample = normalizeToBuffer (end);
    selectionWraps = selectionEndSample < selectionStartSample;
    hasSelection = true;
    selectionPixelX = previewPixelX;
    selectionPixelWidth = previewPixelWidth;
    selectionWrapPixelX = selectionWrapPixelWidth = 0; // a drag covers one stretch of the view
    repaint();
}

void QuillomatAudioProcessorEditor::panStep (juce::Point<int> pointer)
{
    isSelecting = exportDragArmed = clickPending = previewVisible = false;

    const int width = getWaveformBounds().getWidth();

    if (visibleSamples >= mirrorValidSamples || width <= 0 || mirrorTotalSamples <= 0 || visibleSamples <= 0)
    {
        lastPanPosition = pointer;
        return;
    }

    const int dx = pointer.x - lastPanPosition.x;
    lastPanPosition = pointer;

    // Dragging to the right moves the view towards older audio.
    const auto shift = (std::int64_t) std::round (-dx * ((double) visibleSamples / (double) width));

    if (shift == 0)
        return;

    frozenViewStart = (int) normalizeToBuffer (frozenViewStart + shift);
    viewStartIndex = mirrorValidSamples > 0 ? getVisualStartIndexWithOffset (visibleSamples) : 0;
    invalidateWaveformCache();
    dropSelectionAndPreview();
    selectionWrapPixelX = selectionWrapPixelWidth = 0;
    repaint();
}

void QuillomatAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (preferencesVisible)
        return;

    if (e.mods.isShiftDown())
    {
        scrollHeldView (wheel.deltaY);
        return;
    }

    // The toolbar strip keeps the wheel for its own controls.
    const int px = (int) e.position.x, py = (int) e.position.y;

    if (px >= 0 && px < getWidth() && py >= getHeight() - std::min (getHeight(), 30) && py < getHeight())
        return;

    const auto zoom = juce::jlimit ((float) zoomSlider.getMinimum(), (float) zoomSlider.getMaximum(),
                                    (float) zoomSlider.getValue() + (float) zoomSlider.getInterval() * wheel.deltaY * 125.0f);

    if (zoom == zoomFactor)
        return;

    zoomSlider.setValue (zoom, juce::dontSendNotification);
    zoomFactor = zoom;
    processor.zoomFactor = zoom;
    invalidateWaveformCache();

    // The window follows the recorded audio; a held view keeps its left edge.
    const int valid = mirrorValidSamples;
    int window = 0;

    if (valid > 0 && zoom > 0.0f)
        window = valid < geometry::minimumWindowSamples
                     ? valid
                     : std::max (geometry::minimumWindowSamples, std::min (valid, (int) ((float) valid / zoom)));

    visibleSamples = window;

    if (! viewIsHeld())
        viewStartIndex = (valid > 0 && window > 0 && valid >= window) ? getVisualStartIndexWithOffset (window) : 0;

    clearSelection();
    repaint();
}

// Shift and the wheel scroll a held view through the recording at once. The selection stays
// on its audio; a live view always ends at the newest audio and does not scroll.
void QuillomatAudioProcessorEditor::scrollHeldView (float deltaY)
{
    if (visibleSamples >= mirrorValidSamples || mirrorTotalSamples <= 0 || ! viewIsHeld())
        return;

    const auto shift = (std::int64_t) ((float) visibleSamples * deltaY / 10.0f);
    frozenViewStart = (int) normalizeToBuffer ((std::int64_t) frozenViewStart - shift);
    viewStartIndex = getVisualStartIndexWithOffset (visibleSamples);
    updateSelectionPixelGeometry();
    invalidateWaveformCache();
    repaint();
}

bool QuillomatAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (preferencesVisible)
    {
        setPreferencesVisible (false);
        return true;
    }

    if (hasSelection || isSelecting || previewVisible || exportDragArmed || autoFrozen)
    {
        clearSelectionAndUnfreezeIfAuto();
        return true;
    }

    return false;
}
