// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "WaveformView.h"
#include "Backdrop.h"
#include "Fonts.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace quillomat
{
namespace
{
constexpr juce::uint32 resizeSettleMs = 200;

} // namespace

WaveformView::WaveformView (const RingMirror& m, ViewHold& viewHold, Host& h) : mirror (m), hold (viewHold), host (h)
{
    setComponentID ("waveform");
    addAndMakeVisible (strip);
    addAndMakeVisible (markers);

    markers.onMarkClicked = [this] (int index)
    {
        if (index >= 0 && index < (int) shownMarks.size())
            host.takeMarkClicked (shownMarks[(size_t) index].first, shownMarks[(size_t) index].last);
    };
}

WaveformView::~WaveformView() = default;

//==============================================================================
int WaveformView::ringIndex (std::int64_t index) const noexcept
{
    return wrapIndex (index, mirror.getTotalSamples());
}

int WaveformView::windowStartFor (int windowLength) const
{
    geometry::ViewState view;
    view.totalSamples = mirror.getTotalSamples();
    view.validSamples = mirror.getValidSamples();
    view.writePosition = mirror.getWritePosition();
    view.frozen = isHeld();
    view.frozenViewStart = frozenViewStart;
    view.frozenWritePosition = frozenWritePosition;
    return geometry::visualStartIndex (windowLength, view);
}

int WaveformView::samplesPerColumn() const noexcept
{
    return geometry::samplesPerColumn (window.length, plot().getWidth());
}

juce::Rectangle<int> WaveformView::plot() const noexcept
{
    return geometry::plotArea (windowArea.getWidth(), windowArea.getHeight());
}

// Down to the bottom of the glow under the plot, which is as low as the view draws.
void WaveformView::placeIn (juce::Rectangle<int> windowBounds)
{
    windowArea = windowBounds.withZeroOrigin();
    const auto area = plot();
    const int bottom = area.getBottom() + area.getBottom() / 50 + 2 * EnvelopePicture::reach;
    setBounds (windowArea.withHeight (std::min (windowArea.getHeight(), bottom)));
}

// The plot and the margins around it, but not the strip under it, which is the window's.
bool WaveformView::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < plot().getBottom();
}

void WaveformView::followLiveAudio()
{
    updateLiveWindow();
    picture.invalidate();
    updatePicture();
}

// A live picture moves on from where it was by whole columns, so that its columns move along
// rather than be worked out and drawn anew: it lags the window by less than a column.
int WaveformView::pictureStart()
{
    const int spc = samplesPerColumn();
    const auto ahead = ringIndex ((std::int64_t) window.start - pictureStartIndex);
    const bool stepping = ! isHeld() && liveStepColumns == spc && mirror.getTotalSamples() > 0 && ahead < window.length;

    pictureStartIndex = stepping ? (int) ringIndex (pictureStartIndex + ahead / spc * spc) : window.start;
    liveStepColumns = isHeld() ? -1 : spc;
    return pictureStartIndex;
}

int WaveformView::windowFor (float zoom) const noexcept
{
    return ViewWindow::windowFor (zoom, mirror.getTotalSamples(), mirror.getValidSamples());
}

void WaveformView::updateLiveWindow()
{
    window.length = windowFor (window.zoom);
    window.start = mirror.getValidSamples() > 0 && window.length > 0 ? windowStartFor (window.length) : 0;
}

void WaveformView::viewHoldChanged (ViewHold::Mode before)
{
    const bool wasHeld = before != ViewHold::Mode::live;

    if (hold.isHeld() && ! wasHeld)
    {
        // The held view shows the span the live view showed, ending where the copy ends now.
        look.flashFreeze();
        frozenWritePosition = mirror.getWritePosition();
        const int shown = window.length > 0 ? window.length : windowFor (window.zoom);
        frozenViewStart = mirror.getTotalSamples() > 0 ? (int) ringIndex ((std::int64_t) frozenWritePosition - shown) : 0;
    }

    if (! hold.isHeld() && wasHeld)
    {
        frozenWritePosition = -1;
        selectionLayer.clear();
    }

    liveStepColumns = -1;
    movePicture();
}

void WaveformView::setZoom (float zoom)
{
    window.zoom = zoom;
    showWindowOf (windowFor (zoom));
}

// A new length for the window: a live view keeps the newest audio at its right edge, a held
// one its left edge. The selection goes; it belonged to the old columns.
void WaveformView::showWindowOf (int length)
{
    window.length = length;

    if (! hold.isHeld())
        window.start = mirror.getValidSamples() > 0 && length > 0 ? windowStartFor (length) : 0;

    liveStepColumns = -1;
    selectionLayer.clear();
    movePicture();
}

void WaveformView::ringCleared()
{
    selectionLayer.clear();
    frozenViewStart = 0;
    window.start = 0;
    liveStepColumns = -1;
    redrawPicture();
}

void WaveformView::historyFilled (juce::Range<std::int64_t> positions)
{
    picture.samplesChanged (positions);
    movePicture();
}

void WaveformView::recordingReplaced()
{
    selectionLayer.clearWithPreview();
    redrawPicture();
}

void WaveformView::showWholeRecording()
{
    window.zoom = 1.0f;
    host.zoomedByView (window.zoom);
    selectionLayer.clearWithPreview();

    frozenWritePosition = mirror.getWritePosition();
    window.length = windowFor (window.zoom);
    frozenViewStart = mirror.getTotalSamples() > 0 ? (int) ringIndex ((std::int64_t) frozenWritePosition - window.length) : 0;
    window.start = window.length > 0 && mirror.getValidSamples() > 0 ? frozenViewStart : 0;
    liveStepColumns = -1;
    redrawPicture();
}

//==============================================================================
bool WaveformView::hasAnythingToClear() const noexcept
{
    return selectionLayer.isShowingAnything() || hold.isAutomatic();
}

void WaveformView::showTakeMarks (const std::vector<TakeMark>& marks)
{
    takeMarks = marks;
    placeTakeMarks();
}

// The marks of the takes the view window shows (any part of), over their columns.
void WaveformView::placeTakeMarks()
{
    std::vector<juce::Range<int>> columns;
    shownMarks.clear();

    for (const auto& mark : takeMarks)
    {
        if (const auto range = columnsShowing (mark.first, mark.last); ! range.isEmpty())
        {
            columns.push_back (range);
            shownMarks.push_back (mark);
        }
    }

    markers.showMarks (std::move (columns));
}

// The plot's columns that show ring indices first..last (around the ring's end), or none.
juce::Range<int> WaveformView::columnsShowing (int first, int last) const noexcept
{
    const int total = mirror.getTotalSamples();

    if (total <= 0 || window.length <= 0 || plot().getWidth() <= 0)
        return {};

    const auto fromStart = ringIndex ((std::int64_t) first - window.start);
    const auto fromEnd = ringIndex ((std::int64_t) last - window.start);
    const bool beganBefore = fromEnd < fromStart; // the take runs into the window from its left

    if (! beganBefore && fromStart >= window.length)
        return {};

    const int lastShown = beganBefore && fromStart < window.length ? window.length - 1 : std::min (fromEnd, window.length - 1);
    return geometry::columnsDrawing (beganBefore ? 0 : fromStart, lastShown, window.length, plot().getWidth());
}

void WaveformView::holdTake (int first, int last)
{
    const int total = mirror.getTotalSamples();

    selectionLayer.clearWithPreview();
    selectionLayer.select (first, last);
    hold.holdOnTake();

    // Held with the take's end at the right edge.
    frozenWritePosition = total > 0 ? (int) ringIndex ((std::int64_t) last + 1) : last + 1;
    window.length = windowFor (window.zoom);

    frozenViewStart = total > 0 ? (int) ringIndex ((std::int64_t) frozenWritePosition - window.length) : 0;
    liveStepColumns = -1;
    window.start = (window.length > 0 && total > 0 && mirror.getValidSamples() > 0) ? frozenViewStart : 0;

    selectionLayer.placeOnColumns();
    movePicture();
}

void WaveformView::clearSelectionAndReleaseAutomaticHold()
{
    selectionLayer.clearWithPreview();
    hold.releaseIfAutomatic();
    movePicture();
}

void WaveformView::showNotice (const juce::String& text)
{
    if (text != notice)
    {
        notice = text;
        repaint();
    }
}

//==============================================================================
void WaveformView::setChannelMode (ChannelMode mode)
{
    // The envelope is drawn again for the new mode at once, also in a held view.
    look.channelMode = mode;
    redrawPicture();
}

void WaveformView::setAmpScale (float scale)
{
    look.ampScale = scale;
    followLook();
}

void WaveformView::setShowGrid (bool shouldShow)
{
    look.showGrid = shouldShow;
    repaint();
}

void WaveformView::setColour (juce::Colour colour)
{
    look.colour = colour;
    followLook();
}

void WaveformView::advanceAnimations (float inputLevel)
{
    // What animates is painted again, and once more as it ends.
    if (look.animatesPlot())
        repaint (plot());

    if (const auto pulseX = selectionLayer.advancePulse())
        repaint (plot().getX() + *pulseX - 1, plot().getY(), 3, plot().getHeight());

    look.advance (inputLevel, mirror.getValidSamples() > lastSeenValidSamples && ! hold.isHeld());
    lastSeenValidSamples = mirror.getValidSamples();

    followLook();
    strip.continueDrawing();
}

EnvelopePicture::Look WaveformView::getLook() const
{
    return look.lookFor (window.length);
}

void WaveformView::followLook()
{
    const auto now = ViewLook::keyOf (getLook());

    if (now != drawnLook && strip.isVisible())
    {
        drawnLook = now;
        strip.redrawAll();
        repaintPictureEdges();
    }
}

void WaveformView::settleResize()
{
    if (resizePending && juce::Time::getMillisecondCounter() - resizeTimeMs > resizeSettleMs)
    {
        resizePending = false;
        selectionLayer.placeOnColumns();
        redrawPicture();
    }
}

void WaveformView::redrawPicture()
{
    picture.forget();
    updatePicture();
    repaint();
}

// The window moved over the same copy: the picture moves its columns along where it can.
void WaveformView::movePicture()
{
    picture.invalidate();
    updatePicture();
    repaint();
}

bool WaveformView::showsEnvelope() const noexcept
{
    return window.length > 0 && mirror.getNumChannels() > 0 && mirror.getTotalSamples() > 0 && mirror.getValidSamples() > 0;
}

// The columns brought up to date with the copy and the view window, and what changed drawn again.
void WaveformView::updatePicture()
{
    strip.setVisible (showsEnvelope());

    if (! strip.isVisible())
        return;

    EnvelopeSource source;
    source.channels = mirror.getChannels();
    source.totalSamples = mirror.getTotalSamples();
    source.validSamples = mirror.getValidSamples();
    source.visibleSamples = window.length;
    source.viewStart = pictureStart();
    source.channelMode = look.channelMode;
    source.summary = &mirror.getSummary();
    source.recordedUpTo = mirror.getCopiedUpTo();

    const auto change = picture.update (source, window.zoom, plot().getWidth());

    if (change.everything)
        drawnLook = ViewLook::keyOf (getLook());

    if (change.any())
    {
        strip.pictureChanged (change);
        repaintPictureEdges();
    }
}

// Near the plot's ends the backdrop has its corners and border, and the glow spills past the
// plot: there the view draws the envelope itself, each time, over the window's background.
juce::Rectangle<int> WaveformView::stripArea() const noexcept
{
    const auto area = plot();
    const int left = area.getX() + 16;
    const int right = std::max (left, area.getRight() - 36); // clear of the amplitude slider
    return { left, 0, right - left, area.getBottom() + area.getBottom() / 50 + 2 * EnvelopePicture::reach };
}

// What is drawn, the ends and the strip's columns alike, is drawn in the look of the moment it
// was asked for: however late, or for whatever else, it is painted, it shows one look.
void WaveformView::repaintPictureEdges()
{
    drawingLook = getLook();
    strip.setLook (drawingLook);
    const auto middle = strip.getBounds();
    repaint (0, 0, middle.getX(), middle.getBottom());
    repaint (middle.getRight(), 0, getWidth() - middle.getRight(), middle.getBottom());
}

void WaveformView::resized()
{
    selectionLayer.placeOnColumns();
    markers.setBounds (plot().withHeight (TakeMarkers::height));
    placeTakeMarks();
    strip.setBounds (stripArea());
    strip.setWindow (windowArea);
    leftEndBackdrop = {};
    liveStepColumns = -1;
    resizePending = true;
    resizeTimeMs = juce::Time::getMillisecondCounter();
    redrawPicture();
}

//==============================================================================
void WaveformView::paint (juce::Graphics& g)
{
    if (! strip.isVisible())
        return;

    const auto area = plot();
    paintLeftEnd (g, drawingLook);
    picture.draw (g, area, { strip.getRight() - area.getX(), picture.getColumns() }, drawingLook);
}

// The picture's left end, over the window's background in an image of its own. Drawn straight
// into the view, whose clip has a hole where the strip lies, its last column would take in what
// lies past its right end.
void WaveformView::paintLeftEnd (juce::Graphics& g, const EnvelopePicture::Look& look)
{
    const auto area = plot();
    const int left = area.getX() - 2 * EnvelopePicture::reach, right = strip.getX();
    const int scale = std::max (1, juce::roundToInt (g.getInternalContext().getPhysicalPixelScaleFactor()));
    const auto toEnd = juce::AffineTransform::translation ((float) -left, 0.0f).scaled ((float) scale);

    // The background changes only with the size and the density: it is drawn once, then copied.
    if (leftEndBackdrop.getWidth() != (right + 1 - left) * scale || leftEndBackdrop.getHeight() != strip.getBottom() * scale)
    {
        leftEndBackdrop = juce::Image (juce::Image::RGB, (right + 1 - left) * scale, strip.getBottom() * scale, false);
        juce::Graphics backdropGraphics (leftEndBackdrop);
        backdropGraphics.addTransform (toEnd);
        paintBackground (backdropGraphics, windowArea);
    }

    auto end = leftEndBackdrop.createCopy();

    {
        juce::Graphics endGraphics (end);
        endGraphics.addTransform (toEnd);
        picture.draw (endGraphics, area, { 0, right - area.getX() }, look);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (left, 0, right - left, strip.getBottom());
    g.drawImageTransformed (end, juce::AffineTransform::scale (1.0f / (float) scale).translated ((float) left, 0.0f));
}

// Over the envelope: the channel mode's band, the grid, the selection and the flash.
void WaveformView::paintOverChildren (juce::Graphics& g)
{
    if (window.length > 0 && ! showsEnvelope())
    {
        ViewLook::paintWaitingScreen (g, plot());
    }
    else if (window.length > 0)
    {
        look.paintChannelModeBand (g, plot());
        look.paintGrid (g, plot());
        selectionLayer.paint (g, ! resizePending); // while a resize settles, the rectangles belong to the old size
        look.paintFreezeFlash (g, plot());
    }

    ViewLook::paintNotice (g, plot(), notice, window.length <= 0);
}

//==============================================================================
void WaveformView::mouseMove (const juce::MouseEvent& e) { selectionLayer.mouseMove (e); }
void WaveformView::mouseEnter (const juce::MouseEvent& e) { selectionLayer.mouseMove (e); }
void WaveformView::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }
void WaveformView::mouseDown (const juce::MouseEvent& e) { selectionLayer.mouseDown (e); }
void WaveformView::mouseDrag (const juce::MouseEvent& e) { selectionLayer.mouseDrag (e); }
void WaveformView::mouseUp (const juce::MouseEvent& e) { selectionLayer.mouseUp (e); }

// A double click: whole ring, live, nothing selected (a kept history stays shown, whole).
void WaveformView::resetView()
{
    if (hold.isOnHistory())
    {
        showWholeRecording();
        return;
    }

    window.zoom = 1.0f;
    host.zoomedByView (window.zoom);
    hold.resumeByGesture();
    selectionLayer.clear();
    movePicture();
}

// Moves a held view by whole columns: to the right, towards older audio.
bool WaveformView::panBy (int columns)
{
    if (window.length >= mirror.getValidSamples() || plot().getWidth() <= 0 || mirror.getTotalSamples() <= 0 || window.length <= 0)
        return false;

    const auto shift = -(std::int64_t) columns * samplesPerColumn();

    if (shift == 0)
        return false;

    frozenViewStart = (int) ringIndex (frozenViewStart + shift);
    window.start = windowStartFor (window.length);
    movePicture();
    return true;
}

void WaveformView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isShiftDown())
        scrollHeldView (wheel.deltaY);
    else
        zoomByWheel (wheel.deltaY);
}

void WaveformView::zoomByWheel (float deltaY)
{
    const auto zoom = ViewWindow::zoomAfterWheel (window.zoom, deltaY);

    if (zoom == window.zoom)
        return;

    window.zoom = zoom;
    host.zoomedByView (zoom);
    showWindowOf (windowFor (zoom));
}

// Shift and the wheel scroll a held view through the recording at once. The selection stays
// on its audio; a live view always ends at the newest audio and does not scroll.
void WaveformView::scrollHeldView (float deltaY)
{
    if (window.length >= mirror.getValidSamples() || mirror.getTotalSamples() <= 0 || ! isHeld())
        return;

    const auto shift = (std::int64_t) ((float) window.length * deltaY / 10.0f);
    frozenViewStart = (int) ringIndex ((std::int64_t) frozenViewStart - shift);
    window.start = windowStartFor (window.length);
    selectionLayer.placeOnColumns();
    movePicture();
}

} // namespace quillomat
