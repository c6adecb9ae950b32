// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "BinaryData.h"
#include "Fonts.h"
#include "Resources.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace geometry = quillomat::geometry;

namespace
{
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
    if (! viewIsHeld() && visibleSamples > 0 && window > 0)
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
    view.frozen = viewIsHeld();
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
    if (! viewIsHeld())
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


    mirrorSummary.update (mirrorChannels(), position - copied, copied);
}

// The mirror's channels as the envelope reads them: the first twice for a one-channel ring.
quillomat::StereoSource QuillomatAudioProcessorEditor::mirrorChannels() const
{
    return { mirrorBuffer.getReadPointer (0), mirrorBuffer.getReadPointer (mirrorNumChannels >= 2 ? 1 : 0) };
}

bool QuillomatAudioProcessorEditor::viewIsHeld() const
{
    return processor.isFrozen() || autoFrozen;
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

    mirrorSummary.update (mirrorChannels(), start, count);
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
