// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "PreferencesPanel.h"
#include "Toolbar.h"
#include "WaveformView.h"
#include "engine/CaptureEngine.h"

namespace quillomat
{

// Keeps the window's controls and the waveform's look in step with the settings, both ways: a
// control the user moves changes the setting, and a setting changed elsewhere (a project the
// host restored) shows in the controls and the look at once. The hue and the grid reach the
// preferences file a quarter of a second after the last change, not at every step of a drag,
// and before the window closes.
//
// Message thread only.
class SettingsBinding : private Settings::Listener
{
public:
    SettingsBinding (CaptureEngine&, Toolbar&, PreferencesPanel&, WaveformView&);
    ~SettingsBinding() override;

    // The view chose a zoom itself (the wheel, a double click).
    void zoomedByView (float zoom);

    // A timer tick: saves the preferences once changes to them have settled, and shows whether
    // the history is kept on disk.
    void tick();

    static constexpr int ticksBeforeSaving = 15; // a quarter of a second at 60 Hz

private:
    void bindToolbar();
    void bindPreferences();
    void setVisualPrefs (float hue, bool grid);
    void settingsChanged() override;
    void show (const Settings::Values&, bool evenIfUnchanged);
    void saveWaitingPreferences();
    void showHistoryNote();

    CaptureEngine& engine;
    Settings& settings;
    Toolbar& toolbar;
    PreferencesPanel& preferences;
    WaveformView& view;
    int ticksUntilSaving = -1; // none waiting
    juce::String shownHistoryNote;

    const juce::Colour baseWaveformColour { 0xff66ccff };

    JUCE_DECLARE_NON_COPYABLE (SettingsBinding)
};

} // namespace quillomat
