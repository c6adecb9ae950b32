// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "BinaryData.h"
#include "ui/Backdrop.h"
#include "ui/WindowLayout.h"

#include <cmath>
#include <utility>

using namespace quillomat;

namespace
{
// Seconds of the end of a take left out of its selection (the stop click's reaction time).
constexpr double captureEndTrimSeconds = 0.02;

// A take's selection starts at its first run of this many samples above the sound threshold.
constexpr int leadInRun = 8;

// Takes up to this many samples (frames times channels) are written at once, within a frame;
// longer ones on the exporter's thread.
constexpr std::int64_t shortTakeSamples = 1 << 20;

// Samples from a to b inclusive, going forward around a ring of total samples.
std::int64_t inclusiveSpan (std::int64_t a, std::int64_t b, int total) noexcept
{
    return b >= a ? b - a + 1 : (total - a) + b + 1;
}

} // namespace

//==============================================================================
QuillomatAudioProcessorEditor::QuillomatAudioProcessorEditor (QuillomatAudioProcessor& p)
    : AudioProcessorEditor (&p), processor (p), ring (p.getEngine().getRing()), settings (p.getEngine().getSettings()),
      sleekLookAndFeel (std::make_unique<SleekLookAndFeel>())
{
    // Opening the window always switches Playback Capture on and resumes the live view.
    toolbar.showCaptureOn (true);
    processor.getEngine().getTakes().setEnabled (captureToggleOn);
    setFrozen (false);
    wireToolbar();
    wirePreferences();

    sleekLookAndFeel->refreshIcon = juce::Drawable::createFromImageData (
        BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg,
        (size_t) BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svgSize);

    if (const auto* icon = sleekLookAndFeel->refreshIcon.get())
        toolbar.setRefreshIcon (*icon);

    logo = juce::Drawable::createFromImageData (BinaryData::quillomatlogo_svg, (size_t) BinaryData::quillomatlogo_svgSize);

    showSettings (settings.get(), true);
    settings.addListener (this);

    // From the bottom: the waveform (over the whole window, taking presses only in its plot),
    // the preferences over it, the controls over both, the tip.
    addAndMakeVisible (waveformView);
    addChildComponent (preferences);
    addAndMakeVisible (toolbar);
    addChildComponent (reaperHint);
    addChildComponent (status);

    setWantsKeyboardFocus (true);
    setLookAndFeel (sleekLookAndFeel.get());
    startTimerHz (60);

    // The first paint already has data.
    mirror.catchUp (ring);
    mirror.fillHistory (ring);

    const auto size = settings.get();
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (size.editorWidth, size.editorHeight);
}

QuillomatAudioProcessorEditor::~QuillomatAudioProcessorEditor()
{
    settings.removeListener (this);
    setLookAndFeel (nullptr);
    processor.getEngine().getSettings().setEditorSize (lastEditorWidth, lastEditorHeight);
}

void QuillomatAudioProcessorEditor::wireToolbar()
{
    toolbar.onFreezeClicked = [this] (bool frozen) { setFrozen (frozen); };
    toolbar.onCaptureClicked = [this] (bool on) { switchCapture (on); };
    toolbar.onRefreshClicked = [this] { refresh(); };
    toolbar.onChannelModeChosen = [this] (int mode) { waveformView.setChannelMode (mode); };

    toolbar.onZoomChanged = [this] (float zoom)
    {
        waveformView.setZoom (zoom);
        settings.setZoomFactor (zoom);
    };

    toolbar.onAmpScaleChanged = [this] (float scale)
    {
        waveformView.setAmpScale (scale);
        settings.setAmpScale (scale);
    };
}

void QuillomatAudioProcessorEditor::wirePreferences()
{
    preferences.onGridChanged = [this] (bool on)
    {
        waveformView.setShowGrid (on);
        processor.getEngine().getSettings().setVisualPrefs (preferences.getHue(), on);
    };

    preferences.onHueChanged = [this] (float hue)
    {
        waveformView.setColour (baseWaveformColour.withRotatedHue (hue));
        processor.getEngine().getSettings().setVisualPrefs (hue, waveformView.getShowGrid());
    };

    preferences.onBufferLengthChosen = [this] (double seconds) { processor.getEngine().setBufferLengthSeconds (seconds); };
    preferences.onCloseRequested = [this] { setPreferencesVisible (false); };
    preferences.onTakesFolderChosen = [this] (const juce::File& folder) { settings.setTakesFolder (folder); };
    preferences.onTakeFormatChosen = [this] (TakeFormat format) { settings.setTakeFormat (format); };
}

// The settings as the controls and the waveform show them.
void QuillomatAudioProcessorEditor::showSettings (const Settings::Values& values, bool evenIfUnchanged)
{
    const float zoom = values.zoomFactor;
    const float amp = values.ampScale;
    const auto colour = baseWaveformColour.withRotatedHue (values.hueOffset);

    if (evenIfUnchanged || zoom != waveformView.getZoom())
    {
        toolbar.showZoom (zoom);
        waveformView.setZoom (zoom);
    }

    if (evenIfUnchanged || amp != waveformView.getAmpScale())
    {
        toolbar.showAmpScale (amp);
        waveformView.setAmpScale (amp);
    }

    if (evenIfUnchanged || values.showGrid != waveformView.getShowGrid())
    {
        preferences.showGrid (values.showGrid);
        waveformView.setShowGrid (values.showGrid);
    }

    if (evenIfUnchanged || colour != waveformView.getColour())
    {
        preferences.showHue (values.hueOffset);
        waveformView.setColour (colour);
    }

    preferences.showBufferLength (values.bufferSeconds);

    const auto exportPrefs = settings.getExportPrefs();
    preferences.showTakesFolder (exportPrefs.takesFolder);
    preferences.showTakeFormat (exportPrefs.format);
}

void QuillomatAudioProcessorEditor::settingsChanged()
{
    showSettings (settings.get(), false);
}

//==============================================================================
void QuillomatAudioProcessorEditor::setFrozen (bool frozen)
{
    const bool wasFrozen = processor.getEngine().getTakes().isFrozen();

    if (! frozen)
        exporter.cancel(); // a live view changes the copy an export reads
    else if (! wasFrozen && ! exporter.isWriting())
        mirror.catchUp (ring); // the held view ends where the ring was written up to

    processor.getEngine().getTakes().setFrozen (frozen);
    toolbar.showFrozen (frozen);
    waveformView.freezeChanged (frozen, wasFrozen, mirror.getWritePosition());
}

void QuillomatAudioProcessorEditor::switchCapture (bool on)
{
    captureToggleOn = on;
    processor.getEngine().getTakes().setEnabled (on);
    setFrozen (false);
    processor.getEngine().getTakes().releaseCaptureFreeze();
    waveformView.captureSwitched();
}

void QuillomatAudioProcessorEditor::refresh()
{
    setFrozen (false);
    processor.getEngine().clear();
    waveformView.ringCleared();
}

juce::Rectangle<int> QuillomatAudioProcessorEditor::getPreferencesPanelBounds() const
{
    return layout::preferencesPanel (getLocalBounds()).box;
}

juce::Rectangle<int> QuillomatAudioProcessorEditor::getWaveformBounds() const
{
    return layout::waveform (getLocalBounds());
}

void QuillomatAudioProcessorEditor::showLogoMenu()
{
    setPreferencesVisible (true);
}

void QuillomatAudioProcessorEditor::setPreferencesVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        preferences.showGrid (waveformView.getShowGrid());

    preferences.setVisible (shouldBeVisible);
}

//==============================================================================
void QuillomatAudioProcessorEditor::resized()
{
    const auto window = getLocalBounds();
    waveformView.setBounds (window);
    preferences.setBounds (window);
    toolbar.setBounds (window);
    reaperHint.setBounds (layout::reaperHint (window));
    status.setBounds (layout::statusToast (window));
    logoBounds = layout::toolbar (window).logo;

    lastEditorWidth = getWidth();
    lastEditorHeight = getHeight();
}

// The background and the backdrop change only with the size, and filling them costs more
// than copying them: they are drawn once into an image at the screen's pixel density.
void QuillomatAudioProcessorEditor::paint (juce::Graphics& g)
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
        paintBackground (imageGraphics, getLocalBounds());
    }

    g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / scale));

    if (logoShown && logo != nullptr && ! logoBounds.isEmpty() && g.clipRegionIntersects (logoBounds))
        logo->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

// The logo shows once there is a ring to show.
void QuillomatAudioProcessorEditor::showLogo (bool shouldShow)
{
    if (shouldShow != logoShown)
    {
        logoShown = shouldShow;
        repaint (logoBounds);
    }
}

bool QuillomatAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Ctrl+S and Ctrl+C act on a selection; without one they are the host's.
    if (key.getModifiers() == juce::ModifierKeys::commandModifier && waveformView.getSelection().exists)
    {
        const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

        if (letter == 'S' || letter == 'C')
        {
            actOnSelection (letter == 'S' ? TakeAction::save : TakeAction::copyPath);
            return true;
        }
    }

    if (key != juce::KeyPress::escapeKey)
        return false;

    if (preferences.isVisible())
    {
        setPreferencesVisible (false);
        return true;
    }

    if (waveformView.hasAnythingToClear())
    {
        clearSelectionAndUnfreezeIfAuto();
        return true;
    }

    return false;
}

//==============================================================================
void QuillomatAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    waveformView.mouseDown (e.getEventRelativeTo (&waveformView));

    if (e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu() && logoBounds.contains (e.getPosition()))
        showLogoMenu();
}

void QuillomatAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e) { waveformView.mouseDrag (e.getEventRelativeTo (&waveformView)); }
void QuillomatAudioProcessorEditor::mouseUp (const juce::MouseEvent& e) { waveformView.mouseUp (e.getEventRelativeTo (&waveformView)); }

void QuillomatAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The toolbar strip keeps the wheel for its own controls.
    if (e.position.y >= (float) (getHeight() - std::min (getHeight(), 30)))
        return;

    waveformView.mouseWheelMove (e.getEventRelativeTo (&waveformView), wheel);
}

//==============================================================================
bool QuillomatAudioProcessorEditor::isFrozen() const { return processor.getEngine().getTakes().isFrozen(); }
float QuillomatAudioProcessorEditor::zoomAfterWheel (float deltaY) const { return toolbar.zoomAfterWheel (deltaY); }

void QuillomatAudioProcessorEditor::zoomedByView (float zoom)
{
    toolbar.showZoom (zoom);
    settings.setZoomFactor (zoom);
}

// A press inside the tip dismisses it and does nothing else.
bool QuillomatAudioProcessorEditor::takesPressAt (juce::Point<int> inWindow)
{
    if (! reaperHint.isVisible() || ! reaperHint.getBounds().contains (inWindow))
        return false;

    reaperHint.dismiss();
    repaint();
    return true;
}

//==============================================================================
void QuillomatAudioProcessorEditor::timerCallback()
{
    settings.deliverPendingChanges(); // a state a host restored on its own thread
    followTheRing();
    tickReaperHint();
    waveformView.advanceAnimations (processor.getEngine().getRing().getLevel());

    // Capture events change the copy; they wait while an export reads it.
    if (! exporter.isWriting())
        tickCaptureEvents();

    followExport();
    followRecentTakes();
    status.tick();
    waveformView.settleResize();
    waveformView.showNotice (describeRecording());
    showLogo (waveformView.getVisibleSamples() > 0 || ! processor.isAudioInputOpen());
}

void QuillomatAudioProcessorEditor::followTheRing()
{
    if (exporter.isWriting())
        return; // an export reads the copy: it stays as it is

    if (! waveformView.isHeld())
    {
        if (mirror.catchUp (ring) == RingMirror::Change::newRecording)
            waveformView.recordingReplaced();

        waveformView.followLiveAudio();
    }

    if (const auto filled = mirror.fillHistory (ring))
        waveformView.historyFilled (*filled);
}

// Why the window records less than it should: no input to record (the standalone recorder
// without an audio device), or memory that ran short (a shorter ring than chosen, none, or a
// ring the window has no room to copy).
juce::String QuillomatAudioProcessorEditor::describeRecording() const
{
    if (! processor.isAudioInputOpen())
        return "Nothing is being recorded: no audio input is open. Choose one under \"Options\".";

    auto minutes = [] (double seconds) { return juce::String (juce::roundToInt (seconds / 60.0)); };
    const double chosen = settings.get().bufferSeconds;
    const double held = processor.getEngine().getRingSeconds();

    if (processor.getEngine().isRingCutShort())
        return held > 0.0 ? minutes (held) + " minutes kept: not enough memory for " + minutes (chosen)
                          : "Nothing is kept: not enough memory for even 2 minutes";

    if (ring.getNumSamples() > 0 && mirror.getTotalSamples() <= 0)
        return "Recording, but not enough memory to show it";

    return {};
}

void QuillomatAudioProcessorEditor::tickReaperHint()
{
    // While the preferences are open a requested tip waits for them to close.
    if (! preferences.isVisible() && processor.consumeReaperHintRequest())
        reaperHint.show();

    reaperHint.tick();
}

void QuillomatAudioProcessorEditor::tickCaptureEvents()
{
    // Read in this order, a start is never newer than a take waiting now (a start drops the
    // take before it, a take the start before it): the take is held, the start let go.
    const bool resumed = processor.getEngine().getTakes().consumeResumeEvent();

    // The start itself let go of the capture freeze.
    if (handlePlaybackCaptureOnStop() || ! resumed)
        return;

    if (waveformView.isAutoFrozen() && processor.getEngine().getTakes().isFrozen())
        clearSelectionAndUnfreezeIfAuto();
}

bool QuillomatAudioProcessorEditor::handlePlaybackCaptureOnStop()
{
    if (! captureToggleOn)
        return false;

    const auto take = processor.getEngine().consumeCompletedTake();

    if (! take.has_value())
        return false;

    // The take may have been recorded through a held view: the copy takes its audio first.
    if (mirror.catchUp (ring) == RingMirror::Change::newRecording)
        waveformView.recordingReplaced();

    const int ringLength = mirror.getTotalSamples();

    if (ringLength <= 0 || take->generation != mirror.getGeneration())
        return false; // the take's recording is gone

    // Blocks recorded since the take completed may have overwritten its oldest samples.
    const auto span = heldTakeSpan (take->start, take->end, mirror.getCopiedUpTo(), ringLength);

    if (span.length() <= 0)
        return false;

    holdTakeOf ((int) geometry::normalizeToBuffer (span.start, ringLength),
                (int) geometry::normalizeToBuffer (span.end - 1, ringLength));
    return true;
}

// Holds the view on a take of the copy, ring indices first..last, selected from its first
// sustained sound to just before its stop.
void QuillomatAudioProcessorEditor::holdTakeOf (int first, int last)
{
    const int ringLength = mirror.getTotalSamples();

    // Leave out the moment of the stop itself.
    const double rate = mirror.getSampleRate();
    const int endTrim = rate > 0.0 ? (int) std::round (captureEndTrimSeconds * rate) : 0;

    if (endTrim > 0 && inclusiveSpan (first, last, ringLength) > endTrim + 32)
        last = (int) geometry::normalizeToBuffer ((std::int64_t) last - endTrim, ringLength);

    // Start at the take's first sustained sound, where the copy holds the take.
    const auto length = (int) inclusiveSpan (first, last, ringLength);

    if (mirror.getNumChannels() > 0 && length >= leadInRun + 1 && mirror.holds (first, length))
    {
        const int offset = mirror.findLoudRun (first, length, leadInRun);
        const auto candidate = offset >= 0 ? (int) geometry::normalizeToBuffer ((std::int64_t) first + offset, ringLength) : first;

        if (inclusiveSpan (candidate, last, ringLength) >= leadInRun)
            first = candidate;
    }

    waveformView.holdTake (first, last);
}

// The takes Playback Capture found lately, marked while the copy still holds their audio.
void QuillomatAudioProcessorEditor::followRecentTakes()
{
    std::vector<WaveformView::TakeMark> marks;
    const int total = mirror.getTotalSamples();
    const auto copiedUpTo = mirror.getCopiedUpTo();

    for (const auto& take : processor.getEngine().getTakes().getRecentTakes())
        if (total > 0 && take.generation == mirror.getGeneration() && take.start >= copiedUpTo - total && take.start >= 0
            && take.end <= copiedUpTo && take.end > take.start)
            marks.push_back ({ (int) geometry::normalizeToBuffer (take.start, total),
                               (int) geometry::normalizeToBuffer (take.end - 1, total) });

    waveformView.showTakeMarks (marks);
}

void QuillomatAudioProcessorEditor::takeMarkClicked (int first, int last)
{
    if (exporter.isWriting())
        return; // the copy stays as it is while an export reads it

    holdTakeOf (first, last);
}

void QuillomatAudioProcessorEditor::clearSelectionAndUnfreezeIfAuto()
{
    waveformView.clearSelectionAndUnfreezeIfAuto();
}

//==============================================================================
juce::File QuillomatAudioProcessorEditor::takesFolder() const
{
    return settings.getExportPrefs().takesFolder;
}

QuillomatAudioProcessorEditor::ExportedTake QuillomatAudioProcessorEditor::selectionKey() const
{
    const auto& selection = waveformView.getSelection();
    const auto prefs = settings.getExportPrefs();
    const auto firstPosition = mirror.getTotalSamples() > 0 ? mirror.positionOf ((int) waveformView.normalizeToBuffer (selection.start)) : -1;
    return { mirror.getGeneration(), firstPosition, selection.start, selection.end, waveformView.getChannelMode(), prefs.format, prefs.takesFolder, {}, {} };
}

std::optional<TakeExporter::Take> QuillomatAudioProcessorEditor::takeOfSelection() const
{
    const auto& selection = waveformView.getSelection();
    const int valid = mirror.getValidSamples();
    const int channels = std::min (2, mirror.getNumChannels());

    if (! selection.exists || ! waveformView.isHeld() || mirror.getTotalSamples() <= 0 || valid <= 0 || channels <= 0)
        return std::nullopt;

    auto toRecorded = [&] (std::int64_t index)
    { return (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) valid - 1, waveformView.normalizeToBuffer (index)); };

    const int start = toRecorded (selection.start);
    const int endExclusive = toRecorded (selection.end) + 1;
    const int length = selection.wraps ? (valid - start) + endExclusive : std::max (0, endExclusive - start);

    if (length <= 0)
        return std::nullopt;

    // The span in ring order: the older part, up to the end of what is recorded, first.
    TakeExporter::Take take;
    take.numChannels = channels;
    take.firstStart = start;
    take.firstLength = selection.wraps ? valid - start : length;
    take.secondLength = length - take.firstLength;
    take.channelMode = waveformView.getChannelMode();
    take.sampleRate = mirror.getSampleRate() > 0.0 ? mirror.getSampleRate() : fallbackSampleRate;
    take.format = settings.getExportPrefs().format;
    take.timelineStart = processor.getEngine().getTimelinePosition (mirror.getGeneration(), mirror.positionOf (start));

    for (int c = 0; c < channels; ++c)
        take.channels[(size_t) c] = mirror.getSamples().getReadPointer (c);

    // What the picture shows is what is written: every sample must be in the copy.
    if (! mirror.holds (take.firstStart, take.firstLength) || (take.secondLength > 0 && ! mirror.holds (0, take.secondLength)))
        return std::nullopt;

    return take;
}

bool QuillomatAudioProcessorEditor::exportSelectionToWav()
{
    const auto take = takeOfSelection();

    if (! take.has_value())
        return false;

    if (! writeIntoTakesFolder (*take))
        return false;

    written = selectionKey();
    written.file = lastExportFile;
    written.stamp = TakeExporter::stampOf (lastExportFile);
    return true;
}

bool QuillomatAudioProcessorEditor::writeSelectionToWav (const juce::AudioBuffer<float>& audio)
{
    TakeExporter::Take take;
    take.numChannels = std::min (2, audio.getNumChannels());
    take.firstLength = audio.getNumSamples();
    take.sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : fallbackSampleRate;
    take.format = settings.getExportPrefs().format;

    for (int c = 0; c < take.numChannels; ++c)
        take.channels[(size_t) c] = audio.getReadPointer (c);

    if (take.numChannels <= 0 || take.firstLength <= 0)
        return false;

    return writeIntoTakesFolder (take);
}

// Writes a take now, into the takes folder or the temporary folder; the file becomes the last
// export, or none when it could not be written.
bool QuillomatAudioProcessorEditor::writeIntoTakesFolder (const TakeExporter::Take& take)
{
    const auto file = TakeExporter::write (take, TakeExporter::folderFor (takesFolder()));
    lastExportFile = file.value_or (juce::File());
    return file.has_value();
}

std::pair<QuillomatAudioProcessorEditor::FileState, juce::File> QuillomatAudioProcessorEditor::fileOfSelection()
{
    const auto take = takeOfSelection();

    if (! take.has_value())
        return { FileState::failed, {} };

    if (written.isOf (selectionKey()) && written.isOnDisk())
        return { FileState::ready, written.file };

    if (exporter.isWriting())
        return { writing.isOf (selectionKey()) ? FileState::writing : FileState::failed, {} };

    if ((std::int64_t) take->getNumFrames() * take->getNumOutputChannels() <= shortTakeSamples)
        return exportSelectionToWav() ? std::pair (FileState::ready, lastExportFile) : std::pair (FileState::failed, juce::File());

    lastExportFile = juce::File();
    writing = selectionKey();

    if (! exporter.startWriting (*take, TakeExporter::folderFor (takesFolder())))
        return { FileState::failed, {} };

    waveformView.showExportProgress (0.0f);
    return { FileState::writing, {} };
}

// A drag that began on the selection: a file already written for it is dragged at once; a
// short take is written now and dragged; a long one is written on the exporter's thread while
// the selection shows the progress, and the drag waits for it.
bool QuillomatAudioProcessorEditor::dragOutSelection()
{
    const auto [state, file] = fileOfSelection();

    if (state == FileState::ready)
        dragOut (file);
    else if (state == FileState::failed && waveformView.isHeld())
        status.show ("The take could not be written");

    return state == FileState::writing;
}

bool QuillomatAudioProcessorEditor::dragOutWhenWritten()
{
    if (exporter.isWriting())
        return false;

    followExport();

    if (written.isOf (selectionKey()) && written.isOnDisk())
        dragOut (written.file);

    return true;
}

void QuillomatAudioProcessorEditor::followExport()
{
    if (exporter.isWriting())
    {
        waveformView.showExportProgress (exporter.getProgress());
        return;
    }

    const auto outcome = exporter.takeOutcome();

    if (! outcome.has_value())
        return;

    waveformView.showExportProgress (std::nullopt);

    if (outcome->existsAsFile())
    {
        written = writing;
        written.file = lastExportFile = *outcome;
        written.stamp = TakeExporter::stampOf (*outcome);
    }

    writing = {};

    if (const auto action = std::exchange (actionWhenWritten, std::nullopt))
    {
        if (outcome->existsAsFile())
            completeAction (*action, *outcome);
        else
            status.show ("The take could not be written");
    }
}

//==============================================================================
juce::PopupMenu QuillomatAudioProcessorEditor::selectionMenu() const
{
    juce::PopupMenu menu;
    menu.addItem ((int) TakeAction::save, "Save to takes folder");
    menu.addItem ((int) TakeAction::copyPath, "Copy file path");
    menu.addItem ((int) TakeAction::reveal, "Show in file manager");
    menu.addSeparator();
    menu.addItem ((int) TakeAction::clearSelection, "Clear selection");
    return menu;
}

void QuillomatAudioProcessorEditor::selectionMenuRequested (juce::Point<int> inView)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return; // no screen to show a menu on

    const auto at = localPointToGlobal (inView + waveformView.getPosition());
    juce::Component::SafePointer<QuillomatAudioProcessorEditor> editor (this);

    selectionMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                   [editor] (int chosen)
                                   {
                                       if (editor != nullptr && chosen > 0)
                                           editor->actOnSelection ((TakeAction) chosen);
                                   });
}

void QuillomatAudioProcessorEditor::actOnSelection (TakeAction action)
{
    // Clears the selection only, as a right click on it used to; the view stays as it is.
    if (action == TakeAction::clearSelection)
    {
        waveformView.dropSelectionAndPreview();
        waveformView.repaint();
        return;
    }

    if (! waveformView.getSelection().exists)
        return;

    const auto [state, file] = fileOfSelection();

    if (state == FileState::ready)
        completeAction (action, file);
    else if (state == FileState::writing)
        actionWhenWritten = action;
    else
        status.show (waveformView.isHeld() ? "The take could not be written" : "Hold the view to save a take");
}

// Says where the file is, and whether it had to go into the temporary folder.
void QuillomatAudioProcessorEditor::completeAction (TakeAction action, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto where = folder == takesFolder() ? " in " + folder.getFullPathName()
                                               : " in the temporary folder " + folder.getFullPathName() + " (the takes folder cannot be written)";

    if (action == TakeAction::save)
    {
        status.show ("Saved " + file.getFileName() + where);
    }
    else if (action == TakeAction::copyPath)
    {
        juce::SystemClipboard::copyTextToClipboard (file.getFullPathName());
        status.show ("Copied the path of " + file.getFileName() + where);
    }
    else if (action == TakeAction::reveal)
    {
        file.revealToUser();
        status.show ("Showing " + file.getFileName() + where);
    }
}

void QuillomatAudioProcessorEditor::dragOut (const juce::File& file)
{
    performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}
