// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Settings.h"
#include "ui/CaptureFollower.h"
#include "ui/HistoryBar.h"
#include "ui/HistoryRecovery.h"
#include "ui/PreferencesPanel.h"
#include "ui/ReaperHintToast.h"
#include "ui/RecoveryNotice.h"
#include "ui/RecoveryPanel.h"
#include "ui/RingMirror.h"
#include "ui/SettingsBinding.h"
#include "ui/SleekLookAndFeel.h"
#include "ui/StatusToast.h"
#include "ui/TakeFiles.h"
#include "ui/Toolbar.h"
#include "ui/ViewHold.h"
#include "ui/WaveformView.h"
#include "ui/WindowBackdrop.h"

#include <memory>

class QuillomatAudioProcessor;

// The plug-in window. It builds its parts, lays them out and wires them to the processor and
// to each other; each part keeps its own state and is given only what it needs:
//  - RingMirror: the window's copy of the ring, which the picture and the takes read;
//  - ViewHold: whether the view is live or held, and by what;
//  - WaveformView: the view window, the selection and its gestures, and the waveform's picture;
//  - CaptureFollower: the copy kept up with the ring, the takes Playback Capture finds held and
//    let go of, and the recent takes marked;
//  - TakeFiles: the selection written as a file, for a drag, the selection's menu or a key;
//  - SettingsBinding: the controls and the look kept in step with the settings;
//  - HistoryRecovery: the histories kept on disk, and one shown in the view in place of the
//    live recording;
//  - WindowBackdrop, Toolbar, PreferencesPanel, RecoveryPanel, RecoveryNotice, HistoryBar,
//    ReaperHintToast and StatusToast: the background and logo, the controls, the settings
//    overlay, the kept histories' list, the news of a session that ended unexpectedly, the bar
//    over a history shown, the REAPER tip and the status line.
//
// A 60 Hz timer ticks the parts. Message thread only.
class QuillomatAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      public juce::Timer,
                                      private quillomat::WaveformView::Host,
                                      private quillomat::ViewHold::Listener
{
public:
    static constexpr int minWidth = quillomat::Settings::minEditorWidth, maxWidth = quillomat::Settings::maxEditorWidth;
    static constexpr int minHeight = quillomat::Settings::minEditorHeight, maxHeight = quillomat::Settings::maxEditorHeight;

    explicit QuillomatAudioProcessorEditor (QuillomatAudioProcessor&);
    ~QuillomatAudioProcessorEditor() override;

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    void showPreferences();

    juce::Rectangle<int> getPreferencesPanelBounds() const;
    juce::Rectangle<int> getWaveformBounds() const;

    // The parts a caller asks to change the view's hold or to act on the selection's file.
    quillomat::ViewHold& getViewHold() noexcept { return hold; }
    quillomat::TakeFiles& getTakeFiles() noexcept { return takeFiles; }
    quillomat::HistoryRecovery& getHistoryRecovery() noexcept { return recovery; }
    const quillomat::StatusToast& getStatus() const noexcept { return status; }

    // The kept histories' list, read afresh.
    void showKeptHistories();

private:
    // WaveformView::Host
    void zoomedByView (float zoom) override;
    bool dragOutSelection() override;
    bool dragOutWhenWritten() override;
    void selectionMenuRequested (juce::Point<int> inView) override;
    void takeMarkClicked (int first, int last) override;

    // ViewHold::Listener: the Freeze button shows the hold.
    void viewHoldChanged (quillomat::ViewHold::Mode before) override;

    void wireToolbar();
    void setPreferencesVisible (bool);
    void wireRecovery();
    void listKeptHistories();
    void switchCapture (bool on);
    void refresh();
    void tickReaperHint();

    QuillomatAudioProcessor& processor;
    quillomat::CaptureEngine& engine;

    std::unique_ptr<SleekLookAndFeel> sleekLookAndFeel;
    quillomat::RingMirror mirror;
    quillomat::ViewHold hold { engine.getTakes() };
    quillomat::WindowBackdrop backdrop;
    quillomat::WaveformView waveformView { mirror, hold, *this };
    quillomat::PreferencesPanel preferences;
    quillomat::RecoveryPanel recoveryPanel;
    quillomat::RecoveryNotice recoveryNotice;
    quillomat::HistoryBar historyBar;
    quillomat::Toolbar toolbar;
    quillomat::ReaperHintToast reaperHint;
    quillomat::StatusToast status;
    quillomat::TakeFiles takeFiles { mirror, waveformView, engine, status }; // after the copy it reads, so it stops first
    quillomat::CaptureFollower follower { engine, mirror, waveformView, hold, [this] { return takeFiles.isWriting(); } };
    quillomat::SettingsBinding settingsBinding { engine, toolbar, preferences, waveformView };
    quillomat::HistoryRecovery recovery { engine.getHistory().getFolder(), mirror, waveformView, hold, status,
                                          [this] { return takeFiles.isWriting(); } };

    int lastEditorWidth = 900, lastEditorHeight = 420;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessorEditor)
};
