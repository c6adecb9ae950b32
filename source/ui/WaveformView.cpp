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
constexpr int freezeFlashLength = 12; // ticks
constexpr int edgePulseLength = 12;
constexpr int dragThreshold = 4;      // pixels a press must move to start a selection
constexpr juce::uint32 resizeSettleMs = 200;
constexpr float twoPi = 6.2831855f;

const juce::Colour midBandColour { 0xffb388ff };
const juce::Colour sideBandColour { 0xff40e0d0 };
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
std::int64_t WaveformView::normalizeToBuffer (std::int64_t index) const noexcept
{
    return geometry::normalizeToBuffer (index, mirror.getTotalSamples());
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
    const auto ahead = normalizeToBuffer ((std::int64_t) window.start - pictureStartIndex);
    const bool stepping = ! isHeld() && liveStepColumns == spc && mirror.getTotalSamples() > 0 && ahead < window.length;

    pictureStartIndex = stepping ? (int) normalizeToBuffer (pictureStartIndex + ahead / spc * spc) : window.start;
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
        freezeFlashTicks = freezeFlashLength;
        frozenWritePosition = mirror.getWritePosition();
        const int shown = window.length > 0 ? window.length : windowFor (window.zoom);
        frozenViewStart = mirror.getTotalSamples() > 0 ? (int) normalizeToBuffer ((std::int64_t) frozenWritePosition - shown) : 0;
    }

    if (! hold.isHeld() && wasHeld)
    {
        frozenWritePosition = -1;
        clearSelection();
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
    clearSelection();
    movePicture();
}

void WaveformView::ringCleared()
{
    clearSelection();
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
    dropSelectionAndPreview();
    redrawPicture();
}

//==============================================================================
bool WaveformView::hasAnythingToClear() const noexcept
{
    return selection.exists || isSelecting || previewVisible || exportDragArmed || hold.isAutomatic();
}

void WaveformView::select (std::int64_t start, std::int64_t end)
{
    selection = { true, start, end, end < start };
    updateSelectionPixelGeometry();
    repaint();
}

void WaveformView::clearSelection()
{
    selection = {};
    selectionPixelX = selectionPixelWidth = 0;
}

void WaveformView::dropSelectionAndPreview()
{
    clearSelection();
    isSelecting = previewVisible = exportDragArmed = false;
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

    const auto fromStart = normalizeToBuffer ((std::int64_t) first - window.start);
    const auto fromEnd = normalizeToBuffer ((std::int64_t) last - window.start);
    const bool beganBefore = fromEnd < fromStart; // the take runs into the window from its left

    if (! beganBefore && fromStart >= window.length)
        return {};

    const auto lastShown = beganBefore && fromStart < window.length ? (std::int64_t) window.length - 1
                                                                      : std::min (fromEnd, (std::int64_t) window.length - 1);
    return geometry::columnsDrawing (beganBefore ? 0 : fromStart, lastShown, window.length, plot().getWidth());
}

// The rectangles cover the columns that draw the selected samples.
void WaveformView::updateSelectionPixelGeometry()
{
    selectionPixelX = selectionPixelWidth = selectionWrapPixelX = selectionWrapPixelWidth = 0;

    if (! selection.exists)
        return;

    const auto columns = geometry::selectionColumns (selection.start, selection.end, window.start, window.length,
                                                     mirror.getTotalSamples(), plot().getWidth());
    selectionPixelX = columns.first.getStart();
    selectionPixelWidth = columns.first.getLength();
    selectionWrapPixelX = columns.second.getStart();
    selectionWrapPixelWidth = columns.second.getLength();
}

void WaveformView::holdTake (int first, int last)
{
    const int total = mirror.getTotalSamples();

    selection = { true, first, last, last < first };
    isSelecting = exportDragArmed = clickPending = previewVisible = false;
    hold.holdOnTake();

    // Held with the take's end at the right edge.
    frozenWritePosition = total > 0 ? (int) normalizeToBuffer ((std::int64_t) last + 1) : last + 1;
    window.length = windowFor (window.zoom);

    frozenViewStart = total > 0 ? (int) normalizeToBuffer ((std::int64_t) frozenWritePosition - window.length) : 0;
    liveStepColumns = -1;
    window.start = (window.length > 0 && total > 0 && mirror.getValidSamples() > 0) ? frozenViewStart : 0;

    updateSelectionPixelGeometry();
    movePicture();
}

void WaveformView::clearSelectionAndReleaseAutomaticHold()
{
    dropSelectionAndPreview();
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

void WaveformView::showExportProgress (std::optional<float> progress)
{
    if (progress != exportProgress)
    {
        exportProgress = progress;
        repaint();
    }
}

//==============================================================================
void WaveformView::setChannelMode (int mode)
{
    // The envelope is drawn again for the new mode at once, also in a held view.
    channelMode = mode;
    redrawPicture();
}

void WaveformView::setAmpScale (float scale)
{
    ampScale = scale;
    followLook();
}

void WaveformView::setShowGrid (bool shouldShow)
{
    showGrid = shouldShow;
    repaint();
}

void WaveformView::setColour (juce::Colour colour)
{
    waveformColour = colour;
    followLook();
}

void WaveformView::advanceAnimations (float inputLevel)
{
    // What animates is painted again, and once more as it ends.
    if (freezeFlashTicks > 0 || channelMode == channelModeMid || channelMode == channelModeSide)
        repaint (plot());

    if (edgePulseTicks > 0 && edgePulseX >= 0)
        repaint (plot().getX() + edgePulseX - 1, plot().getY(), 3, plot().getHeight());

    if (edgePulseTicks > 0)
        --edgePulseTicks;

    if (freezeFlashTicks > 0)
        --freezeFlashTicks;

    // The glow is fresh while the recording grows, and settles about 50 ticks after.
    if (mirror.getValidSamples() > lastSeenValidSamples && ! hold.isHeld())
        staleness = 0.0f;

    lastSeenValidSamples = mirror.getValidSamples();

    pulsePhase += 0.08f;

    if (pulsePhase > twoPi)
        pulsePhase -= twoPi;

    staleness = std::min (staleness + 0.02f, 1.0f);
    smoothedLevel = 0.85f * smoothedLevel + 0.15f * juce::jlimit (0.0f, 1.0f, 6.0f * inputLevel);

    followLook();
    strip.continueDrawing();
}

EnvelopePicture::Look WaveformView::getLook() const
{
    EnvelopePicture::Look look;
    look.colour = waveformColour;
    look.ampScale = ampScale;
    look.staleness = staleness;
    look.level = smoothedLevel;
    look.pulsePhase = pulsePhase;
    look.visibleSamples = window.length;
    return look;
}

// The colour, the amplitude scale and the glow as it settles show in every column (in four steps,
// the last once it has settled); the input level only in the columns drawn while it lasts.
WaveformView::LookKey WaveformView::keyOf (const EnvelopePicture::Look& look) noexcept
{
    return { look.colour.getARGB(), look.ampScale, (int) std::floor (4.0f * look.staleness) };
}

void WaveformView::followLook()
{
    const auto look = getLook();

    if (keyOf (look) != drawnLook && strip.isVisible())
    {
        drawnLook = keyOf (look);
        strip.redrawAll();
        repaintPictureEdges();
    }
}

void WaveformView::settleResize()
{
    if (resizePending && juce::Time::getMillisecondCounter() - resizeTimeMs > resizeSettleMs)
    {
        resizePending = false;
        updateSelectionPixelGeometry();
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
    source.channelMode = channelMode;
    source.summary = &mirror.getSummary();
    source.recordedUpTo = mirror.getCopiedUpTo();

    const auto change = picture.update (source, window.zoom, plot().getWidth());

    if (change.everything)
        drawnLook = keyOf (getLook());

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
    updateSelectionPixelGeometry();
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
        paintWaitingScreen (g);
    }
    else if (window.length > 0)
    {
        paintChannelModeBand (g);
        paintGrid (g);
        paintOverlays (g);

        if (freezeFlashTicks > 0)
        {
            const float t = (float) freezeFlashTicks / (float) freezeFlashLength;
            g.setColour (juce::Colours::yellow.withAlpha (0.1f * std::min (1.0f, t * t)));
            g.fillRect (plot());
        }
    }

    paintNotice (g);
}

void WaveformView::paintWaitingScreen (juce::Graphics& g) const
{
    const auto area = plot().reduced (20);

    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")), area, juce::Justification::centred, 1);

    g.setFont (plainFont (13.5f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawFittedText ("Start playback or select an audio device in your DAW.", area.translated (0, 26), juce::Justification::centred, 1);
}

void WaveformView::paintNotice (juce::Graphics& g) const
{
    if (notice.isEmpty())
        return;

    // With nothing else in the plot, the notice is all there is to read: in its middle.
    if (window.length <= 0)
    {
        g.setColour (juce::Colour (0xffffb347).withAlpha (0.9f));
        g.setFont (plainFont (16.0f));
        g.drawFittedText (notice, plot().reduced (20), juce::Justification::centred, 2);
        return;
    }

    g.setColour (juce::Colour (0xffffb347).withAlpha (0.9f));
    g.setFont (plainFont (14.0f));
    g.drawFittedText (notice, plot().reduced (14, 10), juce::Justification::topLeft, 1);
}

void WaveformView::paintChannelModeBand (juce::Graphics& g) const
{
    if (channelMode != channelModeMid && channelMode != channelModeSide)
        return;

    const auto area = plot().toFloat();
    const float pulse = 0.14f + 0.06f * std::sin (pulsePhase);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (channelMode == channelModeMid)
    {
        // Mid glows along the centre line.
        const float bandHeight = 0.42f * h;
        const float bandTop = y + 0.5f * h - 0.5f * bandHeight;
        juce::ColourGradient band (midBandColour.withAlpha (0.0f), x, bandTop, midBandColour.withAlpha (0.0f), x, bandTop + bandHeight, false);
        band.addColour (0.5, midBandColour.withAlpha (pulse));
        g.setGradientFill (band);
        g.fillRect (juce::Rectangle<float> (x, bandTop, w, bandHeight));
        return;
    }

    // Side glows at the top and bottom edges.
    const float bandHeight = 0.22f * h;
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y, sideBandColour.withAlpha (0.0f), x, y + bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y, w, bandHeight));
    g.setGradientFill (juce::ColourGradient (sideBandColour.withAlpha (pulse), x, y + h, sideBandColour.withAlpha (0.0f), x, y + h - bandHeight, false));
    g.fillRect (juce::Rectangle<float> (x, y + h - bandHeight, w, bandHeight));
}

void WaveformView::paintGrid (juce::Graphics& g) const
{
    if (! showGrid || window.length <= 0)
        return;

    const auto area = plot();
    const auto panel = geometry::backdrop (area);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (geometry::gridClip (panel));

    for (int k = 0; k < geometry::gridDivisions; ++k)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.3f));
        g.drawVerticalLine (geometry::gridLineX (k, area.getX(), area.getWidth()), panel.getY() + 2.0f, panel.getBottom() - 2.0f);
    }
}

void WaveformView::paintOverlays (juce::Graphics& g) const
{
    const auto area = plot();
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

    // While a resize settles the selection's rectangles belong to the old size.
    if (! resizePending && selection.exists && selectionPixelWidth > 0)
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
            const auto done = juce::jlimit (0.0f, 1.0f, *exportProgress);
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            const auto left = (float) (cx + selectionPixelX), width = done * (float) selectionPixelWidth;
            g.fillRect (juce::Rectangle<float> (left, top, width, (float) height));
            g.setColour (juce::Colours::yellow.withAlpha (0.8f));
            g.fillRect (juce::Rectangle<float> (left, bottom - 3.0f, width, 3.0f));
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
bool WaveformView::selectionHitTest (juce::Point<int> p) const
{
    if (! selection.exists || selectionPixelWidth <= 0)
        return false;

    const auto area = plot();
    const int left = area.getX() + selectionPixelX;
    return p.x >= left && p.x <= left + selectionPixelWidth && p.y >= area.getY() && p.y <= area.getBottom();
}

void WaveformView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (selectionHitTest (p))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (plot().contains (p))
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void WaveformView::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void WaveformView::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (host.takesPressAt (p + getPosition()))
        return;

    if (e.mods.isPopupMenu())
    {
        // A right click on the selection offers what can be done with it.
        if (selectionHitTest (p))
            host.selectionMenuRequested (p);

        return;
    }

    isSelecting = clickPending = previewVisible = exportDragArmed = dragOutWaiting = false;

    if (selectionHitTest (p))
    {
        exportDragArmed = true; // the first drag event exports and drags the take out
        return;
    }

    if (e.mods.isMiddleButtonDown() && isHeld())
    {
        panning = true;
        dropSelectionAndPreview();
        selectionWrapPixelX = selectionWrapPixelWidth = 0;
        lastPanPosition = p;
        return;
    }

    if (e.mods.isLeftButtonDown() && plot().contains (p))
    {
        dragAnchor = p;
        clickPending = true;
    }
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (panning)
    {
        panTo (e.getPosition());
        return;
    }

    if (exportDragArmed && selection.exists)
    {
        exportDragArmed = false; // one press exports at most once
        dragOutWaiting = host.dragOutSelection();
        return;
    }

    if (dragOutWaiting)
    {
        dragOutWaiting = ! host.dragOutWhenWritten();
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
        updatePreviewFromMouse (e);
}

void WaveformView::updatePreviewFromMouse (const juce::MouseEvent& e)
{
    const auto area = plot();
    const int width = area.getWidth();

    if (mirror.getValidSamples() <= 0 || width <= 0)
        return;

    int a = juce::jlimit (0, width, dragAnchor.x - area.getX());
    int b = juce::jlimit (0, width, e.getPosition().x - area.getX());

    if (showGrid)
    {
        a = geometry::SnapPixelToGrid (a, width, geometry::gridDivisions);
        b = geometry::SnapPixelToGrid (b, width, geometry::gridDivisions);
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

void WaveformView::mouseUp (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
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
            hold.release();
        else
            hold.holdByUser();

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
void WaveformView::resetView()
{
    clickPending = previewVisible = isSelecting = exportDragArmed = false;
    window.zoom = 1.0f;
    host.zoomedByView (window.zoom);
    hold.release();
    clearSelection();
    movePicture();
}

// The preview becomes the selection: the samples drawn in the columns it covers, as ring indices.
void WaveformView::commitSelection()
{
    isSelecting = clickPending = previewVisible = false;

    const int width = plot().getWidth();
    const int x0 = juce::jlimit (0, width, previewPixelX);
    const int x1 = juce::jlimit (0, width, previewPixelX + previewPixelWidth);
    const auto offsets = geometry::offsetsUnderColumns (x0, x1, window.length, width);

    if (width <= 0 || window.length <= 0 || offsets.isEmpty())
    {
        repaint();
        return;
    }

    select (normalizeToBuffer (window.start + offsets.first), normalizeToBuffer (window.start + offsets.last));
}

// Dragging with the middle button moves a held view by whole columns: to the right, towards
// older audio.
void WaveformView::panTo (juce::Point<int> pointer)
{
    isSelecting = exportDragArmed = clickPending = previewVisible = false;

    if (window.length >= mirror.getValidSamples() || plot().getWidth() <= 0 || mirror.getTotalSamples() <= 0 || window.length <= 0)
    {
        lastPanPosition = pointer;
        return;
    }

    const int dx = pointer.x - lastPanPosition.x;
    lastPanPosition = pointer;
    const auto shift = -(std::int64_t) dx * samplesPerColumn();

    if (shift == 0)
        return;

    frozenViewStart = (int) normalizeToBuffer (frozenViewStart + shift);
    window.start = windowStartFor (window.length);
    dropSelectionAndPreview();
    selectionWrapPixelX = selectionWrapPixelWidth = 0;
    movePicture();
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
    frozenViewStart = (int) normalizeToBuffer ((std::int64_t) frozenViewStart - shift);
    window.start = windowStartFor (window.length);
    updateSelectionPixelGeometry();
    movePicture();
}

} // namespace quillomat
