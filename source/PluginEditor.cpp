// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "BinaryData.h"
#include "Fonts.h"
#include "Resources.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace geometry = quillomat::geometry;

namespace
{
const juce::Colour backgroundColour { 0xff0d141c };
const juce::Colour midBandColour { 0xffb388ff };
const juce::Colour sideBandColour { 0xff40e0d0 };

constexpr int timerHz = 60;
constexpr int freezeFlashLength = 12;
constexpr int edgePulseLength = 12;
constexpr int dragThreshold = 4; // pixels a press must move to start a selection
constexpr int reaperHintTicks = 600;
constexpr juce::uint32 resizeSettleMs = 200;
constexpr int historyStretch = 1 << 19; // samples of earlier history copied per tick
constexpr float twoPi = 6.2831855f;

// Seconds of the end of a take left out of its selection (the stop click's reaction time).
constexpr double captureEndTrimSeconds = 0.02;
// A take's selection starts at its first run of this many samples above the sound threshold.
constexpr int leadInRun = 8;

// Samples from a to b inclusive, going forward around a ring of total samples.
std::int64_t inclusiveSpan (std::int64_t a, std::int64_t b, int total) noexcept
{
    return b >= a ? b - a + 1 : (total - a) + b + 1;
}

int roundHalfAway (double x) noexcept { return (int) std::round (x); }
} // namespace

//==============================================================================
QuillomatAudioProcessorEditor::QuillomatAudioProcessorEditor (QuillomatAudioProcessor& p)
    : AudioProcessorEditor (&p), processor (p)
{
    sleekLookAndFeel = std::make_unique<SleekLookAndFeel>();

    buildControls();
    buildPreferencesControls();
    buildRefreshButton();

    addAndMakeVisible (reaperHint);
    reaperHint.setVisible (false);
    reaperHint.setInterceptsMouseClicks (false, false);

    logo = juce::Drawable::createFromImageData (BinaryData::quillomatlogo_svg, (size_t) BinaryData::quillomatlogo_svgSize);

    setWantsKeyboardFocus (true);
    setLookAndFeel (sleekLookAndFeel.get());
    startTimerHz (timerHz);

    // The first paint already has data.
    pollSnapshot();
    fillInHistory();

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (juce::jlimit (minWidth, maxWidth, processor.editorWidth),
             juce::jlimit (minHeight, maxHeight, processor.editorHeight));
}

QuillomatAudioProcessorEditor::~QuillomatAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
    processor.setEditorSize (lastEditorWidth, lastEditorHeight);
}

void QuillomatAudioProcessorEditor::buildControls()
{
    freezeButton.setButtonText ("Freeze");
    freezeButton.setClickingTogglesState (true);
    freezeButton.onClick = [this]
    {
        const bool frozen = freezeButton.getToggleState();
        setFrozen (frozen);

        if (! frozen)
        {
            clearSelection();
            autoFrozen = false;
        }
    };
    addAndMakeVisible (freezeButton);

    const std::pair<juce::TextButton*, const char*> modeButtons[] = { { &midButton, "M" }, { &sideButton, "S" }, { &stereoButton, "L+R" } };

    for (auto [button, text] : modeButtons)
    {
        button->setButtonText (text);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (SleekLookAndFeel::channelModeRadioGroup);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*button);
    }

    channelMode = quillomat::channelModeStereo;
    stereoButton.setToggleState (true, juce::dontSendNotification);
    // The envelope is redrawn for the new mode at once, also in a view held still.
    auto showMode = [this] (int mode)
    {
        channelMode = mode;
        invalidateWaveformCache();
        repaint();
    };
    midButton.onClick = [showMode] { showMode (quillomat::channelModeMid); };
    sideButton.onClick = [showMode] { showMode (quillomat::channelModeSide); };
    stereoButton.onClick = [showMode] { showMode (quillomat::channelModeStereo); };

    // Opening the window always switches Playback Capture on.
    playbackCaptureButton.setClickingTogglesState (true);
    playbackCaptureButton.setComponentID (SleekLookAndFeel::playbackCaptureId);
    playbackCaptureButton.setButtonText ({});
    playbackCaptureButton.setTooltip ("Playback Capture");
    playbackCaptureButton.setToggleState (true, juce::dontSendNotification);
    captureToggleOn = playbackCaptureButton.getToggleState();
    processor.setPlaybackCaptureEnabled (captureToggleOn);
    playbackCaptureButton.onClick = [this] { onPlaybackCaptureToggled(); };
    addAndMakeVisible (playbackCaptureButton);

    zoomSlider.setRange (1.0, 64.0, 0.1);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomFactor = juce::jlimit (1.0f, 64.0f, processor.zoomFactor);
    zoomSlider.setValue (zoomFactor, juce::dontSendNotification);

    // Opening the window always resumes the live view.
    setFrozen (false);
    frozenWritePosition = -1;
    clearSelection();

    zoomSlider.onValueChange = [this] { onZoomChanged(); };
    addAndMakeVisible (zoomSlider);

    ampSlider.setSliderStyle (juce::Slider::LinearVertical);
    ampSlider.setRange (0.25, 4.0, 0.01);
    ampSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    ampSlider.setDoubleClickReturnValue (true, 1.0);
    ampScale = juce::jlimit (0.25f, 4.0f, processor.ampScale);
    ampSlider.setValue (ampScale, juce::dontSendNotification);
    ampSlider.onValueChange = [this]
    {
        ampScale = (float) ampSlider.getValue();
        processor.ampScale = ampScale;
        repaint();
    };
    addAndMakeVisible (ampSlider);
}

void QuillomatAudioProcessorEditor::buildPreferencesControls()
{
    gridToggle.setButtonText ("Grid");
    gridToggle.setClickingTogglesState (true);
    gridToggle.onClick = [this]
    {
        showGrid = gridToggle.getToggleState();
        processor.setVisualPrefs ((float) hueSlider.getValue(), showGrid);
        repaint();
    };
    addChildComponent (gridToggle);

    for (auto [label, text] : { std::pair { &hueLabel, "Color Hue" }, std::pair { &bufferLengthLabel, "Buffer length" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (quillomat::plainFont (14.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::grey);
        addChildComponent (*label);
    }

    hueSlider.setRange (-1.0, 1.0, 0.001);
    hueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    hueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    hueSlider.onValueChange = [this]
    {
        const auto hue = (float) hueSlider.getValue();
        waveformColour = baseWaveformColour.withRotatedHue (hue);
        processor.setVisualPrefs (hue, showGrid);
        repaint();
    };
    addChildComponent (hueSlider);

    showGrid = processor.showGrid;
    gridToggle.setToggleState (showGrid, juce::dontSendNotification);
    hueSlider.setValue (processor.hueOffset, juce::dontSendNotification);
    waveformColour = baseWaveformColour.withRotatedHue (processor.hueOffset);

    bufferLengthBox.addItem ("2 minutes", 1);
    bufferLengthBox.addItem ("5 minutes", 2);
    bufferLengthBox.addItem ("10 minutes", 3);
    bufferLengthBox.setSelectedId (processor.bufferSeconds >= 540.0 ? 3 : processor.bufferSeconds >= 240.0 ? 2 : 1,
                                   juce::dontSendNotification);
    bufferLengthBox.onChange = [this]
    {
        const int id = bufferLengthBox.getSelectedId();
        processor.setBufferLengthSeconds (id == 2 ? 300.0 : id == 3 ? 600.0 : 120.0);
    };
    addChildComponent (bufferLengthBox);
}

void QuillomatAudioProcessorEditor::buildRefreshButton()
{
    sleekLookAndFeel->refreshIcon = juce::Drawable::createFromImageData (
        BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg,
        (size_t) BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svgSize);

    if (const auto* icon = sleekLookAndFeel->refreshIcon.get())
    {
        const auto normal = recolourDrawable (*icon, juce::Colours::grey.withAlpha (0.9f));
        const auto down = recolourDrawable (*icon, juce::Colours::lightgrey);
        const auto on = recolourDrawable (*icon, juce::Colours::white);
        refreshButton.setImages (normal.get(), nullptr, down.get(), nullptr, on.get());
    }

    refreshButton.setTooltip ("Refresh");
    refreshButton.onClick = [this] { onRefresh(); };
    addAndMakeVisible (refreshButton);
}

//==============================================================================
void QuillomatAudioProcessorEditor::onPlaybackCaptureToggled()
{
    captureToggleOn = playbackCaptureButton.getToggleState();
    processor.setPlaybackCaptureEnabled (captureToggleOn);
    setFrozen (false);
    clearSelection();
    autoFrozen = false;
    processor.releasePlaybackCaptureFreeze();
    frozenViewStart = -1;
    frozenWritePosition = -1;
    invalidateWaveformCache();
    repaint();
}

void QuillomatAudioProcessorEditor::onZoomChanged()
{
    const auto zoom = (float) zoomSlider.getValue();
    zoomFactor = zoom;
    processor.zoomFactor = zoom;

    const int window = geometry::zoomWindow (mirrorTotalSamples, zoom);

    // A live view keeps its newest audio at the right edge as the window changes.
    if (! processor.isFrozen() && ! autoFrozen && visibleSamples > 0 && window > 0)
    {
        const int shown = std::min ({ mirrorValidSamples, mirrorTotalSamples, window });
        viewStartIndex = mirrorValidSamples < window ? 0 : (int) normalizeToBuffer ((std::int64_t) mirrorWritePosition - shown);
    }

    visibleSamples = window;
    clearSelection();
    invalidateWaveformCache();
    repaint();
}

void QuillomatAudioProcessorEditor::onRefresh()
{
    setFrozen (false);
    processor.clearBuffer();
    clearSelection();
    frozenViewStart = 0;
    viewStartIndex = 0;
    invalidateWaveformCache();
    repaint();
}

//==============================================================================
void QuillomatAudioProcessorEditor::setFrozen (bool frozen)
{
    const bool wasFrozen = processor.isFrozen();
    processor.setFrozenState (frozen);

    freezeButton.setToggleState (frozen, juce::dontSendNotification);
    freezeButton.setButtonText (frozen ? "Resume" : "Freeze");

    if (frozen && ! wasFrozen)
    {
        // The held view shows the span the live view showed, ending at the freeze.
        freezeFlashTicks = freezeFlashLength;
        frozenWritePosition = processor.writePosition.load();

        if (mirrorTotalSamples <= 0)
        {
            frozenViewStart = 0;
        }
        else
        {
            const int window = visibleSamples > 0 ? visibleSamples : geometry::zoomWindow (mirrorTotalSamples, zoomFactor);
            const int shown = mirrorValidSamples > 0 ? std::min (mirrorValidSamples, window) : window;
            frozenViewStart = (int) normalizeToBuffer ((std::int64_t) frozenWritePosition - shown);
        }
    }
    else if (! frozen && wasFrozen)
    {
        autoFrozen = false;
        clearSelection();
    }

    invalidateWaveformCache();
    repaint();
}

juce::Rectangle<int> QuillomatAudioProcessorEditor::getPreferencesPanelBounds() const
{
    return getLocalBounds().reduced (getWidth() / 6, getHeight() / 6);
}

void QuillomatAudioProcessorEditor::showLogoMenu()
{
    setPreferencesVisible (true);
}

void QuillomatAudioProcessorEditor::setPreferencesVisible (bool shouldBeVisible)
{
    preferencesVisible = shouldBeVisible;

    if (shouldBeVisible)
        gridToggle.setToggleState (showGrid, juce::dontSendNotification);

    for (juce::Component* c : { (juce::Component*) &hueSlider, (juce::Component*) &hueLabel, (juce::Component*) &gridToggle,
                                (juce::Component*) &bufferLengthLabel, (juce::Component*) &bufferLengthBox })
        c->setVisible (shouldBeVisible);

    resized();
    repaint();
}

//==============================================================================
juce::Rectangle<int> QuillomatAudioProcessorEditor::getWaveformBounds() const
{
    return geometry::waveformBounds (getWidth(), getHeight());
}

std::int64_t QuillomatAudioProcessorEditor::normalizeToBuffer (std::int64_t index) const
{
    return geometry::normalizeToBuffer (index, mirrorTotalSamples);
}

int QuillomatAudioProcessorEditor::getVisualStartIndexWithOffset (int windowLength) const
{
    geometry::ViewState view;
    view.totalSamples = mirrorTotalSamples;
    view.validSamples = mirrorValidSamples;
    view.writePosition = mirrorWritePosition;
    view.frozen = processor.isFrozen() || autoFrozen;
    view.frozenViewStart = frozenViewStart;
    view.frozenWritePosition = frozenWritePosition;
    return geometry::visualStartIndex (windowLength, view);
}

int QuillomatAudioProcessorEditor::SnapPixelToGrid (int x, int width, int divisions)
{
    return geometry::SnapPixelToGrid (x, width, divisions);
}

//==============================================================================
void QuillomatAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (6);

    const auto ampColumn = area.removeFromRight (24);
    ampSlider.setBounds (ampColumn.getX() + 2, area.getY() + area.getHeight() / 2 - 70, ampColumn.getWidth() - 4, 140);

    auto toolbar = area.removeFromBottom (30);
    freezeButton.setBounds (toolbar.removeFromLeft (80));
    playbackCaptureButton.setBounds (toolbar.removeFromLeft (30).reduced (1));
    refreshButton.setBounds (toolbar.removeFromLeft (30).reduced (3, 4));

    auto modes = toolbar.removeFromLeft (120);
    midButton.setBounds (modes.removeFromLeft (30));
    sideButton.setBounds (modes.removeFromLeft (30));
    stereoButton.setBounds (modes.removeFromLeft (40));

    zoomSlider.setBounds (toolbar.removeFromRight (150).reduced (5, 2));
    logoBounds = toolbar.reduced (4, 2);

    if (preferencesVisible)
    {
        auto inner = getPreferencesPanelBounds().reduced (20);
        inner.removeFromTop (60);
        gridToggle.setBounds (inner.removeFromTop (24).withTrimmedRight (20));
        inner.removeFromTop (8);
        auto bufferRow = inner.removeFromTop (24);
        bufferLengthLabel.setBounds (bufferRow.removeFromLeft (110));
        bufferLengthBox.setBounds (bufferRow.removeFromLeft (140));
        inner.removeFromTop (8);
        auto hueRow = inner.removeFromTop (24);
        hueLabel.setBounds (hueRow.removeFromLeft (80));
        hueSlider.setBounds (hueRow.withTrimmedRight (200));
    }

    updateSelectionPixelGeometry();
    resizePending = true;
    resizeTimeMs = juce::Time::getMillisecondCounter();
    lastEditorWidth = getWidth();
    lastEditorHeight = getHeight();

    const int toastWidth = std::min (getWidth(), 670) - 20;
    reaperHint.setBounds ((getWidth() - toastWidth) / 2, getHeight() - 135, toastWidth, 95);
}

//==============================================================================
void QuillomatAudioProcessorEditor::timerCallback()
{
    if (! processor.isFrozen() && ! autoFrozen)
    {
        pollSnapshot();
        invalidateCacheIfAudioMoved();
        updateLiveView();
    }

    fillInHistory();
    tickReaperHint();
    tickAnimations();
    tickCaptureEvents();
    settleResize();
    repaint();
}

void QuillomatAudioProcessorEditor::pollSnapshot()
{
    int total = 0, valid = 0, channels = 0, position = 0;
    const int previousValid = mirrorValidSamples;
    const int previousLength = mirrorBuffer.getNumSamples();
    const int previousChannels = mirrorBuffer.getNumChannels();

    if (! processor.tryGetRollingSnapshotForUI (mirrorBuffer, total, valid, channels, position))
        return;

    mirrorTotalSamples = total;
    mirrorValidSamples = valid;
    mirrorNumChannels = channels;
    mirrorWritePosition = position;

    const int copied = std::min (total, QuillomatAudioProcessor::snapshotRefreshSamples);

    // A poll that reshapes the mirror leaves it silent apart from the newest stretch; what the
    // ring recorded before that is filled in by fillInHistory.
    if (mirrorBuffer.getNumSamples() != previousLength || mirrorBuffer.getNumChannels() != previousChannels
        || mirrorSummary.getTotalSamples() != total)
    {
        mirrorSummary.resetToSilence (total);
        historyToFill = std::max (0, std::min (valid, total) - copied);
        historyEnd = (int) normalizeToBuffer ((std::int64_t) position - copied);
    }
    else if (valid < previousValid)
    {
        historyToFill = 0; // the ring was emptied: there is no history left to fill in
    }

    const quillomat::StereoSource source { mirrorBuffer.getReadPointer (0),
                                           mirrorBuffer.getReadPointer (channels >= 2 ? 1 : 0) };
    mirrorSummary.update (source, position - copied, copied);
}

// A window opened on a ring that already holds audio copies that history in a stretch per
// tick, newest first, so the picture is whole within moments and no tick stalls on a long ring.
void QuillomatAudioProcessorEditor::fillInHistory()
{
    if (historyToFill <= 0 || mirrorTotalSamples <= 0 || mirrorNumChannels <= 0)
        return;

    if (historyEnd <= 0)
        historyEnd = mirrorTotalSamples; // go on below the ring's end

    const int count = std::min ({ historyToFill, historyEnd, historyStretch });
    const int start = historyEnd - count;

    if (! processor.tryCopyRingForUI (mirrorBuffer, start, count))
        return; // the ring is busy or was reshaped; the next tick tries again

    mirrorSummary.update ({ mirrorBuffer.getReadPointer (0), mirrorBuffer.getReadPointer (mirrorNumChannels >= 2 ? 1 : 0) },
                          start, count);
    historyEnd = start;
    historyToFill -= count;
    invalidateWaveformCache();
}

void QuillomatAudioProcessorEditor::invalidateCacheIfAudioMoved()
{
    // About one pixel column's worth of new samples moves the picture.
    const int width = getWidth() - 12;
    const int threshold = (width <= 0 || visibleSamples <= 0)
                              ? 512
                              : juce::jlimit (64, 8192, (int) (((std::int64_t) visibleSamples + width - 1) / width));

    int moved = mirrorWritePosition - cacheWritePosition;

    if (moved < 0)
        moved += mirrorTotalSamples;

    if (cacheWritePosition < 0 || (mirrorTotalSamples > 0 && moved >= threshold) || mirrorValidSamples != cacheValidSamples)
    {
        invalidateWaveformCache();
        cacheWritePosition = mirrorWritePosition;
        cacheValidSamples = mirrorValidSamples;
    }
}

void QuillomatAudioProcessorEditor::updateLiveView()
{
    const int window = geometry::zoomWindow (mirrorTotalSamples, zoomFactor);

    if (mirrorTotalSamples <= 0 || ! (zoomFactor > 0.0f))
    {
        visibleSamples = 0;
        viewStartIndex = 0;
    }
    else if (mirrorValidSamples <= 0)
    {
        visibleSamples = window;
        viewStartIndex = 0;
    }
    else
    {
        visibleSamples = std::min (mirrorValidSamples, window);
        viewStartIndex = getVisualStartIndexWithOffset (window);
    }
}

void QuillomatAudioProcessorEditor::tickReaperHint()
{
    if (! preferencesVisible && processor.reaperHintPending.exchange (false))
    {
        reaperHint.remainingTicks = reaperHintTicks;
        reaperHint.setVisible (true);
        reaperHint.repaint();
    }

    if (reaperHint.isVisible())
    {
        const int remaining = reaperHint.remainingTicks;
        reaperHint.remainingTicks = remaining - 1;

        if (remaining > 1)
            reaperHint.repaint();
        else
            reaperHint.setVisible (false);
    }
}

void QuillomatAudioProcessorEditor::tickAnimations()
{
    if (edgePulseTicks > 0)
        --edgePulseTicks;

    if (freezeFlashTicks > 0)
        --freezeFlashTicks;

    if (mirrorValidSamples > lastSeenValidSamples && ! processor.isFrozen())
        staleness = 0.0f;

    lastSeenValidSamples = mirrorValidSamples;

    pulsePhase += 0.08f;

    if (pulsePhase > twoPi)
        pulsePhase -= twoPi;

    staleness = std::min (staleness + 0.02f, 1.0f);
    smoothedLevel = 0.85f * smoothedLevel + 0.15f * juce::jlimit (0.0f, 1.0f, 6.0f * processor.blockRms.load());
}

void QuillomatAudioProcessorEditor::tickCaptureEvents()
{
    if (handlePlaybackCaptureOnStop() || ! processor.consumePlaybackResumeEvent())
        return;

    processor.releasePlaybackCaptureFreeze();

    if (autoFrozen && processor.isFrozen())
        clearSelectionAndUnfreezeIfAuto();
}

void QuillomatAudioProcessorEditor::settleResize()
{
    // During a live resize the waveform is rebuilt for the new size only once it settles.
    if (resizePending && juce::Time::getMillisecondCounter() - resizeTimeMs > resizeSettleMs)
    {
        resizePending = false;
        updateSelectionPixelGeometry();
        invalidateWaveformCache();
    }
}

//==============================================================================
void QuillomatAudioProcessorEditor::clearSelection()
{
    hasSelection = false;
    selectionStartSample = -1;
    selectionEndSample = -1;
    selectionPixelX = 0;
    selectionPixelWidth = 0;
}

void QuillomatAudioProcessorEditor::dropSelectionAndPreview()
{
    clearSelection();
    isSelecting = false;
    previewVisible = false;
    exportDragArmed = false;
}

void QuillomatAudioProcessorEditor::updateSelectionPixelGeometry()
{
    selectionPixelX = selectionPixelWidth = selectionWrapPixelX = selectionWrapPixelWidth = 0;

    const int width = getWaveformBounds().getWidth();

    if (! hasSelection || width <= 0 || mirrorTotalSamples <= 0 || visibleSamples <= 0)
        return;

    const auto viewStart = normalizeToBuffer (viewStartIndex);
    const auto fromStart = normalizeToBuffer (normalizeToBuffer (selectionStartSample) - viewStart);
    const auto fromEnd = normalizeToBuffer (normalizeToBuffer (selectionEndSample) - viewStart);

    auto pixelAt = [width, this] (std::int64_t offset)
    {
        return juce::jlimit (0, width, roundHalfAway ((double) offset / (double) visibleSamples * (double) width));
    };

    const int x0 = pixelAt (fromStart);
    const int x1 = pixelAt (fromEnd + 1);

    if (fromEnd < fromStart)
    {
        // The span passes the view's left edge: its tail shows at the right, its head at the left.
        selectionPixelX = x0;
        selectionPixelWidth = width - x0;
        selectionWrapPixelX = 0;
        selectionWrapPixelWidth = x1;
    }
    else
    {
        selectionPixelX = std::min (x0, x1);
        selectionPixelWidth = std::abs (x1 - x0);
    }
}

//==============================================================================
bool QuillomatAudioProcessorEditor::handlePlaybackCaptureOnStop()
{
    if (! captureToggleOn)
        return false;

    int start = 0, end = 0;

    if (! processor.consumePlaybackStopEvent (start, end))
        return false;

    const int ringLength = mirrorTotalSamples > 0 ? mirrorTotalSamples : processor.getTotalBufferSamples();

    if (ringLength <= 0)
        return false;

    const auto first = geometry::normalizeToBuffer (start, ringLength);
    auto last = geometry::normalizeToBuffer ((std::int64_t) end - 1, ringLength);

    // Leave out the moment of the stop itself.
    const double rate = processor.getSampleRate();
    const int endTrim = rate > 0.0 ? roundHalfAway (captureEndTrimSeconds * rate) : 0;

    if (endTrim > 0 && inclusiveSpan (first, last, ringLength) > endTrim + 32)
        last = geometry::normalizeToBuffer (last - endTrim, ringLength);

    hasSelection = true;
    selectionStartSample = first;
    selectionEndSample = last;
    selectionWraps = last < first;

    // Start at the take's first sustained sound, as far as the mirror shows it.
    if (mirrorNumChannels > 0 && mirrorBuffer.getNumSamples() == ringLength && inclusiveSpan (first, last, ringLength) >= leadInRun + 1)
    {
        const auto length = inclusiveSpan (first, last, ringLength);
        const int channels = std::min (mirrorNumChannels, mirrorBuffer.getNumChannels());
        auto candidate = first;
        int run = 0;

        for (std::int64_t k = 0; k < length; ++k)
        {
            const auto index = (int) geometry::normalizeToBuffer (first + k, ringLength);
            bool loud = false;

            for (int c = 0; c < channels && ! loud; ++c)
                loud = std::abs (mirrorBuffer.getSample (c, index)) > quillomat::captureSoundThreshold;

            run = loud ? run + 1 : 0;

            if (run == leadInRun)
            {
                candidate = geometry::normalizeToBuffer ((std::int64_t) index - (leadInRun - 1), ringLength);
                break;
            }
        }

        if (inclusiveSpan (candidate, last, ringLength) >= leadInRun)
        {
            selectionStartSample = candidate;
            selectionEndSample = last;
            selectionWraps = last < candidate;
        }
    }

    isSelecting = exportDragArmed = clickPending = previewVisible = false;
    autoFrozen = true;
    setFrozen (true);

    // Hold the view with the take's end at the right edge.
    frozenWritePosition = (int) geometry::normalizeToBuffer (selectionEndSample + 1, ringLength);

    if (visibleSamples <= 0 && zoomFactor > 0.0f)
    {
        const int window = (int) ((float) ringLength / zoomFactor);
        visibleSamples = window < geometry::minimumWindowSamples ? geometry::minimumWindowSamples : std::min (window, ringLength);
    }

    if (mirrorValidSamples > 0 && mirrorValidSamples < visibleSamples)
        visibleSamples = mirrorValidSamples;

    frozenViewStart = mirrorTotalSamples > 0 ? (int) normalizeToBuffer ((std::int64_t) frozenWritePosition - visibleSamples) : 0;
    viewStartIndex = (visibleSamples > 0 && mirrorTotalSamples > 0 && mirrorValidSamples > 0) ? (int) normalizeToBuffer (frozenViewStart) : 0;

    updateSelectionPixelGeometry();
    invalidateWaveformCache();
    repaint();
    return true;
}

void QuillomatAudioProcessorEditor::clearSelectionAndUnfreezeIfAuto()
{
    dropSelectionAndPreview();

    if (autoFrozen)
    {
        setFrozen (false);
        autoFrozen = false;
        frozenWritePosition = -1;
    }

    invalidateWaveformCache();
    repaint();
}

//==============================================================================
bool QuillomatAudioProcessorEditor::dragOutSelection()
{
    if (! exportSelectionToWav() || ! lastExportFile.existsAsFile())
        return false;

    performExternalDragDropOfFiles ({ lastExportFile.getFullPathName() }, false, this);
    return true;
}

bool QuillomatAudioProcessorEditor::exportSelectionToWav()
{
    const int valid = mirrorValidSamples;
    const int ringChannels = std::min (2, mirrorNumChannels);

    if (mirrorTotalSamples <= 0 || valid <= 0 || ringChannels <= 0 || ! hasSelection)
        return false;

    auto toRecorded = [&] (std::int64_t index) { return (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) valid - 1, normalizeToBuffer (index)); };
    const int start = toRecorded (selectionStartSample);
    const int endExclusive = toRecorded (selectionEndSample) + 1;
    const int length = selectionWraps ? (valid - start) + endExclusive : std::max (0, endExclusive - start);

    if (length <= 0)
        return false;

    // The span in ring order: the older part, up to the ring's end, first. It is read from the
    // ring a chunk at a time as it is written, so a long take is never held in memory whole;
    // a ring resized or cleared meanwhile, or too short for the span, ends the export.
    const int firstPart = selectionWraps ? valid - start : length;
    const auto generation = processor.getRingGeneration();
    const int mode = channelMode;

    auto readSpan = [&, this] (juce::AudioBuffer<float>& chunk, int offset, int count)
    {
        for (int done = 0; done < count;)
        {
            const int at = offset + done;
            const int ringIndex = at < firstPart ? start + at : at - firstPart;
            const int n = at < firstPart ? std::min (count - done, firstPart - at) : count - done;

            if (! processor.copyRingForExport (ringIndex, n, generation, chunk, done))
                return false;

            done += n;
        }

        applyExportMode (chunk, count, ringChannels, mode);
        return true;
    };

    const int outputChannels = (mode == quillomat::channelModeMid) ? 1 : ringChannels;
    return writeWavFile (QuillomatAudioProcessor::ringChannels, outputChannels, length, readSpan);
}

// "M" writes the mean of the channels into the first, which is written alone; "S" writes half
// their difference into both (silence for a recording of one channel); "L+R" leaves them be.
void QuillomatAudioProcessorEditor::applyExportMode (juce::AudioBuffer<float>& chunk, int count, int channels, int mode)
{
    float* l = chunk.getWritePointer (0);
    float* r = chunk.getWritePointer (channels - 1);

    if (channels == 1)
    {
        if (mode == quillomat::channelModeSide)
            juce::FloatVectorOperations::clear (l, count);

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        if (mode == quillomat::channelModeMid)
            l[i] = (l[i] + r[i]) * 0.5f;
        else if (mode == quillomat::channelModeSide)
            l[i] = r[i] = (l[i] - r[i]) * 0.5f;
    }
}

bool QuillomatAudioProcessorEditor::writeSelectionToWav (const juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();

    return writeWavFile (channels, channels, audio.getNumSamples(), [&audio, channels] (juce::AudioBuffer<float>& chunk, int offset, int count)
    {
        for (int c = 0; c < channels; ++c)
            chunk.copyFrom (c, 0, audio, c, offset, count);

        return true;
    });
}

bool QuillomatAudioProcessorEditor::writeWavFile (int sourceChannels, int outputChannels, int frames, const ChunkSource& readChunk)
{
    if (frames <= 0 || outputChannels <= 0 || sourceChannels < outputChannels)
        return false;

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("QuillomatExport", ".wav", false);
    lastExportFile = file;

    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    bool written = false;

    if (auto stream = file.createOutputStream (32768); stream != nullptr && stream->getStatus().wasOk())
    {
        std::unique_ptr<juce::OutputStream> output (std::move (stream));

        if (std::unique_ptr<juce::AudioFormatWriter> writer { juce::WavAudioFormat().createWriterFor (
                output.get(), rate, (unsigned int) outputChannels, 32, {}, 0) })
        {
            output.release(); // the writer owns the stream now

            // The writer interleaves each call's samples in a buffer of their size: chunks keep
            // that, and the audio read for them, small.
            constexpr int chunkFrames = 65536;
            juce::AudioBuffer<float> chunk (sourceChannels, std::min (frames, chunkFrames));
            written = true;

            for (int done = 0; done < frames && written; done += chunkFrames)
            {
                const int count = std::min (chunkFrames, frames - done);
                written = readChunk (chunk, done, count)
                          && writer->writeFromAudioSampleBuffer (juce::AudioBuffer<float> (chunk.getArrayOfWritePointers(), outputChannels, 0, count), 0, count);
            }
        }
    }

    // The last buffered bytes and the header go out only as the file closes, where a full disk
    // is not reported: read the header back before calling the export a success.
    if (written)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        const auto expectedBytes = (juce::int64) frames * outputChannels * (juce::int64) sizeof (float);
        written = reader != nullptr && reader->lengthInSamples == frames && (int) reader->numChannels == outputChannels
                  && file.getSize() >= expectedBytes;
    }

    // A file that could not be written whole would only be mistaken for the take.
    if (! written)
        file.deleteFile();

    return written;
}

//==============================================================================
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

bool QuillomatAudioProcessorEditor::viewIsHeld() const
{
    return processor.isFrozen() || autoFrozen;
}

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

//==============================================================================
void QuillomatAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);

    if (visibleSamples <= 0)
    {
        paintPreferencesPanel (g);
        return;
    }

    if (mirrorNumChannels <= 0 || mirrorTotalSamples <= 0 || mirrorValidSamples <= 0)
    {
        paintWaitingScreen (g);
        paintPreferencesPanel (g);
        return;
    }

    if (rebuildWaveformCacheIfNeeded() || envelopeShape.builtAmpScale != ampScale
        || envelopeShape.builtPlot != geometry::plotArea (getWidth(), getHeight()))
        buildEnvelopeShape();

    paintEnvelope (g);
    paintChannelModeBand (g);
    paintGrid (g);
    paintOverlays (g);
    paintLogo (g);

    if (freezeFlashTicks > 0)
    {
        const float t = (float) freezeFlashTicks / (float) freezeFlashLength;
        g.setColour (juce::Colours::yellow.withAlpha (0.1f * std::min (1.0f, t * t)));
        g.fillRect (geometry::plotArea (getWidth(), getHeight()));
    }

    paintPreferencesPanel (g);
}

// The background and the backdrop change only with the size, and filling them costs more
// than copying them: they are drawn once into an image at the screen's pixel density.
void QuillomatAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = juce::roundToInt ((float) getWidth() * scale);
    const int height = juce::roundToInt ((float) getHeight() * scale);

    if (width <= 0 || height <= 0)
        return;

    if (backgroundImage.getWidth() != width || backgroundImage.getHeight() != height)
    {
        backgroundImage = juce::Image (juce::Image::RGB, width, height, false);
        juce::Graphics imageGraphics (backgroundImage);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        imageGraphics.fillAll (backgroundColour);
        paintBackdrop (imageGraphics);
    }

    g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / scale));
}

void QuillomatAudioProcessorEditor::paintBackdrop (juce::Graphics& g) const
{
    const auto panel = geometry::backdrop (geometry::plotArea (getWidth(), getHeight()));

    juce::ColourGradient fill (juce::Colour::fromRGBA (20, 24, 28, 235), panel.getX(), panel.getY(),
                               juce::Colour::fromRGBA (10, 12, 16, 230), panel.getX(), panel.getBottom(), false);
    fill.addColour (0.5, juce::Colour::fromRGBA (26, 30, 36, 240));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    const float sheenHeight = std::max (0.0f, 0.18f * panel.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), panel.getX(), panel.getY(),
                                             juce::Colours::white.withAlpha (0.0f), panel.getX(), panel.getY() + sheenHeight, false));
    g.fillRoundedRectangle (panel.withHeight (sheenHeight), 6.0f);
}

bool QuillomatAudioProcessorEditor::rebuildWaveformCacheIfNeeded()
{
    const int columns = geometry::plotArea (getWidth(), getHeight()).getWidth();
    auto& cache = cachedWaveform;

    if (cache.valid && cache.builtZoom == zoomFactor && cache.builtTotalSamples == mirrorTotalSamples
        && cache.builtVisibleSamples == visibleSamples && (int) cache.topEdge.size() == columns)
        return false;

    cache.builtZoom = zoomFactor;
    cache.builtTotalSamples = mirrorTotalSamples;
    cache.builtVisibleSamples = visibleSamples;

    if ((int) cache.topEdge.size() != columns)
    {
        cache.topEdge.assign ((size_t) columns, 0.5f);
        cache.bottomEdge.assign ((size_t) columns, 0.5f);
    }

    if (mirrorBuffer.getNumChannels() > 0 && mirrorBuffer.getNumSamples() == mirrorTotalSamples && visibleSamples > 0 && columns > 0)
    {
        quillomat::EnvelopeSource source;
        source.channels = { mirrorBuffer.getReadPointer (0), mirrorBuffer.getReadPointer (mirrorNumChannels >= 2 ? 1 : 0) };
        source.totalSamples = mirrorTotalSamples;
        source.validSamples = mirrorValidSamples;
        source.visibleSamples = visibleSamples;
        source.viewStart = viewStartIndex;
        source.channelMode = channelMode;
        source.summary = &mirrorSummary;

        quillomat::buildEnvelopeColumns (source, columns, columnTop, columnBottom);

        if (columns > 2)
        {
            quillomat::smoothColumns (columnTop, scratchTop);
            quillomat::smoothColumns (columnBottom, scratchBottom);
            columnTop.swap (scratchTop);
            columnBottom.swap (scratchBottom);
        }

        std::copy (columnTop.begin(), columnTop.end(), cache.topEdge.begin());
        std::copy (columnBottom.begin(), columnBottom.end(), cache.bottomEdge.begin());
    }

    cache.valid = true;
    return true;
}

juce::Path QuillomatAudioProcessorEditor::makeEnvelopePath() const
{
    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const auto& top = cachedWaveform.topEdge;
    const auto& bottom = cachedWaveform.bottomEdge;
    const int n = (int) top.size();

    juce::Path path;

    if (n == 0)
        return path;

    path.preallocateSpace (4 * n);

    const auto x0 = (float) plot.getX();
    auto yOf = [&] (float fraction)
    { return geometry::envelopeY (fraction, ampScale, (float) plot.getY(), (float) plot.getHeight()); };

    // One closed outline: the lower edge left to right, then the upper edge back.
    path.startNewSubPath (x0, yOf (bottom[0]));

    for (int j = 1; j < n; ++j)
        path.lineTo (x0 + (float) j, yOf (bottom[(size_t) j]));

    for (int j = n - 1; j >= 0; --j)
        path.lineTo (x0 + (float) j, yOf (top[(size_t) j]));

    path.closeSubPath();
    return path;
}

namespace
{
const juce::PathStrokeType::JointStyle envelopeJoint = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle envelopeCap = juce::PathStrokeType::rounded;

// The glow's three strokes, from the thinnest: alpha (times the glow) and width.
constexpr std::pair<float, float> glowStrokes[] = { { 0.22f, 2.0f }, { 0.14f, 3.4f }, { 0.08f, 5.0f } };
constexpr float glowStrokeStep = 0.08f; // each stroke lies this much below the one before
} // namespace

// The envelope and the outlines of its glow change only with the cache, the amplitude scale
// or the size, while their colours and alphas change every frame; stroking them is the
// costly part of a frame, so it is done here and not in every paint.
void QuillomatAudioProcessorEditor::buildEnvelopeShape()
{
    auto& shape = envelopeShape;
    shape.builtAmpScale = ampScale;
    shape.builtPlot = geometry::plotArea (getWidth(), getHeight());
    shape.envelope = makeEnvelopePath();

    auto glowPath = shape.envelope;
    glowPath.applyTransform (juce::AffineTransform::translation (0.0f, -0.15f).scaled (1.0f, 1.01f));

    for (size_t k = 0; k < std::size (glowStrokes); ++k)
    {
        shape.glow[k].clear();
        juce::PathStrokeType (glowStrokes[k].second, envelopeJoint, envelopeCap).createStrokedPath (shape.glow[k], glowPath);
    }
}

void QuillomatAudioProcessorEditor::paintEnvelope (juce::Graphics& g) const
{
    const auto& envelope = envelopeShape.envelope;

    if (envelope.isEmpty())
        return;

    const float fresh = 1.0f - staleness;
    const float level = smoothedLevel;
    const auto colour = waveformColour;

    const float glow = juce::jlimit (0.0f, 1.0f, 0.6f * level + fresh * (1.0f + 0.4f * (0.2f + 0.1f * std::sin (0.8f * pulsePhase))));

    // Thinner outlines for long windows, thicker with a loud input.
    const float baseWidth = juce::jlimit (1.2f, 1.9f, 1.9f - 0.7f * (float) (visibleSamples - 2000) / 198000.0f);
    const float outlineWidth = juce::jlimit (1.2f, 3.0f, 1.2f * level + baseWidth);
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Path outline;
    juce::PathStrokeType (outlineWidth, envelopeJoint, envelopeCap)
        .createStrokedPath (outline, envelope, juce::AffineTransform::translation (0.0f, -0.1f), scale);

    // The renderer's scratch memory for a filled path grows with the rows it covers. Filled in
    // bands of 256 pixel rows, it stays small enough for the allocator to reuse from frame to
    // frame rather than map afresh, which cost about a third of a large frame. Bands must meet
    // on whole pixel rows, so a fractional display scale draws in one band.
    const auto area = outline.getBounds().getUnion (envelopeShape.glow[2].getBounds()).getSmallestIntegerContainer().expanded (0, 1);
    const bool wholeScale = scale == std::floor (scale);
    const int bandHeight = wholeScale ? std::max (32, 256 / (int) scale) : area.getHeight();

    for (int y = area.getY(); y < area.getBottom(); y += bandHeight)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getX(), y, area.getWidth(), bandHeight);
        float glowOffset = 0.0f;

        for (size_t k = 0; k < std::size (glowStrokes); ++k)
        {
            const float alpha = glowStrokes[k].first * glow;

            if (alpha <= 0.001f)
                continue;

            g.setColour (colour.withAlpha (alpha));
            g.fillPath (envelopeShape.glow[k], juce::AffineTransform::translation (0.0f, glowOffset));
            glowOffset += glowStrokeStep;
        }

        g.setColour (colour.withAlpha (0.16f + 0.12f * fresh));
        g.fillPath (envelope);
        g.setColour (colour.withAlpha (1.0f - 0.2f * staleness));
        g.fillPath (outline);
    }
}

void QuillomatAudioProcessorEditor::paintChannelModeBand (juce::Graphics& g) const
{
    if (channelMode != quillomat::channelModeMid && channelMode != quillomat::channelModeSide)
        return;

    const auto plot = geometry::plotArea (getWidth(), getHeight()).toFloat();
    const float pulse = 0.14f + 0.06f * std::sin (pulsePhase);
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();

    if (channelMode == quillomat::channelModeMid)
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

void QuillomatAudioProcessorEditor::paintGrid (juce::Graphics& g) const
{
    if (! showGrid || visibleSamples <= 0)
        return;

    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const auto panel = geometry::backdrop (plot);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (geometry::gridClip (panel));

    for (int k = 0; k < geometry::gridDivisions; ++k)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.3f));
        g.drawVerticalLine (geometry::gridLineX (k, plot.getX(), plot.getWidth()), panel.getY() + 2.0f, panel.getBottom() - 2.0f);
    }
}

void QuillomatAudioProcessorEditor::paintOverlays (juce::Graphics& g) const
{
    const auto plot = geometry::plotArea (getWidth(), getHeight());
    const int cx = plot.getX(), cy = plot.getY(), ch = plot.getHeight();
    const auto top = (float) cy, bottom = (float) (cy + ch);

    if (previewVisible && previewPixelWidth > 0)
    {
        const juce::Rectangle<int> preview (cx + previewPixelX, cy, previewPixelWidth, ch);
        g.setColour (juce::Colours::yellow.withAlpha (0.2f));
        g.fillRect (preview);
        g.setColour (juce::Colours::yellow.withAlpha (0.7f));
        g.drawRect (preview.toFloat(), 1.0f);
        g.setColour (juce::Colours::yellow.withAlpha (0.25f));
        g.drawVerticalLine (preview.getX(), top, bottom);
        g.drawVerticalLine (preview.getRight(), top, bottom);
    }

    // While a resize settles the selection's rectangles belong to the old size.
    if (! resizePending && hasSelection && selectionPixelWidth > 0)
    {
        auto drawSelection = [&] (int x, int width)
        {
            const juce::Rectangle<int> area (cx + x, cy, width, ch);
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.fillRect (area);
            g.setColour (juce::Colours::white);
            g.drawRect (area.toFloat(), 1.0f);
        };

        drawSelection (selectionPixelX, selectionPixelWidth);

        if (selectionWrapPixelWidth > 0)
            drawSelection (selectionWrapPixelX, selectionWrapPixelWidth);
    }

    if (edgePulseTicks > 0 && edgePulseX >= 0)
    {
        g.setColour (juce::Colours::yellow.withAlpha ((float) edgePulseTicks / (float) edgePulseLength));
        g.drawVerticalLine (cx + edgePulseX, top, bottom);
    }
}

void QuillomatAudioProcessorEditor::paintLogo (juce::Graphics& g) const
{
    if (logo != nullptr && logoBounds.getWidth() > 0 && logoBounds.getHeight() > 0)
        logo->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void QuillomatAudioProcessorEditor::paintWaitingScreen (juce::Graphics& g) const
{
    paintLogo (g);

    const auto area = geometry::plotArea (getWidth(), getHeight()).reduced (20);

    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("Waiting for audio\xe2\x80\xa6")), area, juce::Justification::centred, 1);

    g.setFont (quillomat::plainFont (13.5f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawFittedText ("Start playback or select an audio device in your DAW.", area.translated (0, 26), juce::Justification::centred, 1);
}

void QuillomatAudioProcessorEditor::paintPreferencesPanel (juce::Graphics& g) const
{
    if (! preferencesVisible)
        return;

    g.fillAll (juce::Colours::black.withAlpha (0.5f));

    const auto panel = getPreferencesPanelBounds().toFloat();
    g.setColour (juce::Colour::fromRGB (20, 20, 20).withAlpha (0.95f));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (panel, 12.0f, 1.5f);

    const auto inner = panel.reduced (20.0f).toNearestInt();

    g.setColour (juce::Colours::white);
    g.setFont (quillomat::boldFont (20.0f));
    g.drawFittedText ("Preferences", inner, juce::Justification::topLeft, 1);

    g.setFont (quillomat::boldFont (14.0f));
    g.setColour (juce::Colours::grey);
    g.drawFittedText ("Adjust visual & buffer length options below. Note: longer buffers at high sample rates (88.2kHz+) use more RAM/CPU.",
                      inner.withTrimmedTop (std::min (inner.getHeight(), 32)), juce::Justification::topLeft, 2);

    const auto footer = inner.withTrimmedTop (juce::jlimit (0, inner.getHeight(), (int) panel.getHeight() - 50));
    g.setFont (quillomat::boldFont (12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.38f));
    g.drawFittedText ("Quillomat v" + juce::String (JucePlugin_VersionString) + " (" + juce::String (JucePlugin_VersionCode) + ")",
                      footer, juce::Justification::bottomLeft, 1);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawFittedText ("Esc to close", footer, juce::Justification::bottomRight, 1);
}

//==============================================================================
QuillomatAudioProcessorEditor::ReaperHintToast::~ReaperHintToast() = default;

void QuillomatAudioProcessorEditor::ReaperHintToast::paint (juce::Graphics& g)
{
    // Fades in over its first 20 ticks and out over its last second.
    const int t = remainingTicks;
    float fade = 1.0f;

    if (t >= reaperHintTicks - 19)
        fade = juce::jlimit (0.0f, 1.0f, (float) (reaperHintTicks - t) / 20.0f);
    else if (t <= timerHz - 1)
        fade = (float) t / (float) timerHz;

    const float alpha = fade * fade;
    const auto area = getLocalBounds().toFloat().reduced (6.0f);

    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f * alpha));
    g.drawRoundedRectangle (area, 12.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.92f * alpha));
    g.setFont (quillomat::plainFont (14.0f));
    g.drawFittedText ("REAPER TIP:\nIf Quillomat is inserted on a normal track,\n"
                      "disable Anticipative FX to avoid chopped or softened transients.\n\n"
                      "Right-click track -> Track performance options -> Prevent anticipative FX.",
                      area.toNearestInt().reduced (18, 12), juce::Justification::centred, 4);
}
