// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "SettingsBinding.h"

namespace quillomat
{

// Binds the callbacks, then shows every stored value once, even where the view already matches,
// and only then listens. Later changes go through settingsChanged, which shows only what differs.
SettingsBinding::SettingsBinding (CaptureEngine& e, Toolbar& t, PreferencesPanel& p, WaveformView& v)
    : engine (e), settings (e.getSettings()), toolbar (t), preferences (p), view (v)
{
    bindToolbar();
    bindPreferences();
    show (settings.get(), true);
    settings.addListener (this);
}

SettingsBinding::~SettingsBinding()
{
    settings.removeListener (this);
    // A visual change still waiting for its countdown is written now rather than lost.
    saveWaitingPreferences();

    // The callbacks capture this, so they are cleared before the binding goes.
    toolbar.onChannelModeChosen = nullptr;
    toolbar.onZoomChanged = toolbar.onAmpScaleChanged = nullptr;
    preferences.onGridChanged = nullptr;
    preferences.onHueChanged = nullptr;
    preferences.onBufferLengthChosen = nullptr;
    preferences.onTakesFolderChosen = nullptr;
    preferences.onTakeFormatChosen = nullptr;
    preferences.onKeepHistoryChanged = nullptr;
}

void SettingsBinding::bindToolbar()
{
    // The channel mode goes to the view only and is not stored in the settings.
    toolbar.onChannelModeChosen = [this] (ChannelMode mode) { view.setChannelMode (mode); };

    // The view takes the zoom before the settings do. When show runs for this change, the zoom
    // equals the view's, so the toolbar and view are not set again.
    toolbar.onZoomChanged = [this] (float zoom)
    {
        view.setZoom (zoom);
        settings.setZoomFactor (zoom);
    };

    toolbar.onAmpScaleChanged = [this] (float scale)
    {
        view.setAmpScale (scale);
        settings.setAmpScale (scale);
    };
}

void SettingsBinding::bindPreferences()
{
    // Each callback passes the other value as stored, so only one of hue and grid changes.
    preferences.onGridChanged = [this] (bool on) { setVisualPrefs (settings.get().hueOffset, on); };
    preferences.onHueChanged = [this] (float hue) { setVisualPrefs (hue, settings.get().showGrid); };
    preferences.onBufferLengthChosen = [this] (double seconds) { engine.setBufferLengthSeconds (seconds); };
    preferences.onTakesFolderChosen = [this] (const juce::File& folder) { settings.setTakesFolder (folder); };
    preferences.onTakeFormatChosen = [this] (TakeFormat format) { settings.setTakeFormat (format); };
    preferences.onKeepHistoryChanged = [this] (bool keep) { settings.setKeepHistory (keep); };
}

// The look changes at once (the listener shows it); the file waits for the changes to settle.
void SettingsBinding::setVisualPrefs (float hue, bool grid)
{
    settings.setVisualPrefs (hue, grid, Settings::Persist::later);
    // Each change restarts the countdown. A burst of hue changes is written once,
    // ticksBeforeSaving ticks after the last.
    ticksUntilSaving = ticksBeforeSaving;
}

void SettingsBinding::tick()
{
    // A negative count means nothing waits. With a count of 2, the second tick brings it to 0 and
    // saves.
    if (ticksUntilSaving > 0 && --ticksUntilSaving == 0)
        saveWaitingPreferences();

    // The note is refreshed only while the panel shows, since the status may change on another
    // thread.
    if (preferences.isVisible())
        showHistoryNote();
}

// Where the history goes, or why it is not kept; the writer's thread may change it any time.
void SettingsBinding::showHistoryNote()
{
    const auto& history = engine.getHistory();
    const auto status = history.getStatus();
    const auto folder = history.getFolder().getFullPathName();
    juce::String note;

    switch (status.kind)
    {
        case HistoryRecorder::Status::Kind::off: note = "Off: nothing is written. Kept histories stay in " + folder; break;
        case HistoryRecorder::Status::Kind::stopped: note = "Not kept on disk: " + status.problem; break;
        case HistoryRecorder::Status::Kind::waiting:
        case HistoryRecorder::Status::Kind::keeping: note = "In " + folder; break;
    }

    // The panel is told only when the text differs.
    if (note != shownHistoryNote)
    {
        shownHistoryNote = note;
        preferences.showHistoryNote (note);
    }
}

void SettingsBinding::saveWaitingPreferences()
{
    // The count is set to -1 before saving, so a second call from tick and the destructor saves
    // once.
    if (ticksUntilSaving < 0)
        return;

    ticksUntilSaving = -1;
    settings.savePreferences();
}

void SettingsBinding::zoomedByView (float zoom)
{
    // The view has already zoomed itself, so only the toolbar and the stored value follow.
    toolbar.showZoom (zoom);
    settings.setZoomFactor (zoom);
}

void SettingsBinding::settingsChanged()
{
    show (settings.get(), false);
}

// The settings as the controls and the waveform show them.
void SettingsBinding::show (const Settings::Values& values, bool evenIfUnchanged)
{
    // The colour is the base colour turned by the hue offset. It is compared with the view's
    // colour to decide whether to set it.
    const auto colour = baseWaveformColour.withRotatedHue (values.hueOffset);

    if (evenIfUnchanged || values.zoomFactor != view.getZoom())
    {
        toolbar.showZoom (values.zoomFactor);
        view.setZoom (values.zoomFactor);
    }

    if (evenIfUnchanged || values.ampScale != view.getAmpScale())
    {
        toolbar.showAmpScale (values.ampScale);
        view.setAmpScale (values.ampScale);
    }

    if (evenIfUnchanged || values.showGrid != view.getShowGrid())
    {
        preferences.showGrid (values.showGrid);
        view.setShowGrid (values.showGrid);
    }

    if (evenIfUnchanged || colour != view.getColour())
    {
        preferences.showHue (values.hueOffset);
        view.setColour (colour);
    }

    // These are shown on every call, whatever evenIfUnchanged is.
    preferences.showBufferLength (values.bufferSeconds);

    const auto exportPrefs = settings.getExportPrefs();
    preferences.showTakesFolder (exportPrefs.takesFolder);
    preferences.showTakeFormat (exportPrefs.format);
    preferences.showKeepHistory (settings.getHistoryPrefs().keep);
    showHistoryNote();
}

} // namespace quillomat
