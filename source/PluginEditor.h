// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Settings.h"
#include "ui/PreferencesPanel.h"
#include "ui/ReaperHintToast.h"
#include "ui/RingMirror.h"
#include "ui/SleekLookAndFeel.h"
#include "ui/StatusToast.h"
#include "ui/TakeExporter.h"
#include "ui/Toolbar.h"
#include "ui/WaveformView.h"

#include <memory>
#include <optional>

class QuillomatAudioProcessor;

// The plug-in window. It owns its parts and wires them to the processor; each part keeps its
// own state and is given only what it needs:
//  - RingMirror: the window's copy of the ring, which the picture and the exports read;
//  - WaveformView: the view window, the selection and its gestures, and the waveform's picture;
//  - Toolbar, PreferencesPanel and ReaperHintToast: the controls, the settings and the tip;
//  - TakeExporter: the selection written as a file in the takes folder, long takes off the
//    message thread; StatusToast says what became of it.
//
// The selection leaves the window by a drag, or by its right-click menu ("Save to takes
// folder", "Copy file path", "Show in file manager", "Clear selection"), Ctrl+S and Ctrl+C. The
// takes Playback Capture found lately are marked over the waveform; a press on a mark holds
// the view on that take, selected.
//
// A 60 Hz timer brings the copy up to the ring while the view is live (and fills in what the
// ring recorded before the window opened), runs the animations and takes Playback Capture's
// events. The window itself paints what does not move: the background, the backdrop and the
// logo. Message thread only; while an export reads the copy on its own thread, the timer
// leaves the copy as it is.
class QuillomatAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      public juce::Timer,
                                      private quillomat::WaveformView::Host,
                                      private quillomat::Settings::Listener
{
public:
    static constexpr int minWidth = quillomat::Settings::minEditorWidth, maxWidth = quillomat::Settings::maxEditorWidth;
    static constexpr int minHeight = quillomat::Settings::minEditorHeight, maxHeight = quillomat::Settings::maxEditorHeight;

    explicit QuillomatAudioProcessorEditor (QuillomatAudioProcessor&);
    ~QuillomatAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    // Presses and the wheel on the window's own surface around the waveform are the waveform's
    // gestures too; a press on the logo opens the preferences.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Switches between the live view and a view held still.
    void setFrozen (bool frozen);

    juce::Rectangle<int> getPreferencesPanelBounds() const;
    void showLogoMenu();
    juce::Rectangle<int> getWaveformBounds() const;

    // Playback Capture: selects and holds a take that has just ended; and lets go of it.
    bool handlePlaybackCaptureOnStop();
    void clearSelectionAndUnfreezeIfAuto();

    // Writes the selection, in the chosen channel mode and format, to a new file in the takes
    // folder (or the temporary folder), now; true only when the whole file was written and
    // checked. Nothing is written unless the view is held and the window's copy holds every
    // selected sample.
    bool exportSelectionToWav();
    bool writeSelectionToWav (const juce::AudioBuffer<float>& audio);
    juce::File getLastExportFile() const { return lastExportFile; }

    // What the selection's menu and keys do with its file, which is written first if need be
    // (once written, for a long take).
    enum class TakeAction
    {
        save = 1,     // "Save to takes folder", Ctrl+S
        copyPath,     // "Copy file path", Ctrl+C
        reveal,       // "Show in file manager"
        clearSelection
    };

    juce::PopupMenu selectionMenu() const;
    void actOnSelection (TakeAction);
    const quillomat::StatusToast& getStatus() const noexcept { return status; }

private:
    // WaveformView::Host
    bool isFrozen() const override;
    float zoomAfterWheel (float deltaY) const override;
    void zoomedByView (float zoom) override;
    bool dragOutSelection() override;
    bool dragOutWhenWritten() override;
    bool takesPressAt (juce::Point<int>) override;
    void selectionMenuRequested (juce::Point<int> inView) override;
    void takeMarkClicked (int first, int last) override;

    // Settings::Listener: a state the host restored shows at once.
    void settingsChanged() override;
    void showSettings (const quillomat::Settings::Values&, bool evenIfUnchanged);

    void wireToolbar();
    void wirePreferences();
    void setPreferencesVisible (bool);
    void switchCapture (bool on);
    void refresh();

    void followTheRing();
    juce::String describeRecording() const;
    void showLogo (bool);
    void tickReaperHint();
    void tickCaptureEvents();
    void followExport();
    void followRecentTakes();
    void holdTakeOf (int first, int last);

    // The selection as the samples an export writes, or nothing when they cannot all be had.
    std::optional<quillomat::TakeExporter::Take> takeOfSelection() const;
    void dragOut (const juce::File&);

    // The selection's file: one written for it already, or a short take written now; a long
    // take starts being written.
    enum class FileState
    {
        ready,
        writing,
        failed
    };

    std::pair<FileState, juce::File> fileOfSelection();
    bool writeIntoTakesFolder (const quillomat::TakeExporter::Take&);
    void completeAction (TakeAction, const juce::File&);
    juce::File takesFolder() const;

    QuillomatAudioProcessor& processor;
    const quillomat::CaptureRing& ring;
    quillomat::Settings& settings;

    std::unique_ptr<SleekLookAndFeel> sleekLookAndFeel;
    quillomat::RingMirror mirror;
    quillomat::WaveformView waveformView { mirror, *this };
    quillomat::PreferencesPanel preferences;
    quillomat::Toolbar toolbar;
    quillomat::ReaperHintToast reaperHint;
    quillomat::StatusToast status;
    quillomat::TakeExporter exporter; // after the mirror it reads, so it stops first

    // Which selection a file holds: the last one written, and the one being written. The
    // recording and the ring position of its first sample tell the same span of other audio
    // (a ring cleared since, or recorded over) from it.
    struct ExportedTake
    {
        juce::uint32 generation = 0;
        std::int64_t firstPosition = -1;
        std::int64_t start = -1, end = -1;
        int channelMode = -1;
        quillomat::TakeFormat format = quillomat::TakeFormat::wavFloat32;
        juce::File folder; // the takes folder it was written for
        juce::File file;
        std::optional<quillomat::TakeExporter::FileStamp> stamp; // the file as written

        // The file written for it is there, as it was written.
        bool isOnDisk() const { return stamp.has_value() && quillomat::TakeExporter::stampOf (file) == stamp; }

        bool isOf (const ExportedTake& other) const noexcept
        {
            return generation == other.generation && firstPosition == other.firstPosition && start == other.start
                && end == other.end && channelMode == other.channelMode && format == other.format && folder == other.folder;
        }
    };

    ExportedTake selectionKey() const;

    ExportedTake written, writing;
    std::optional<TakeAction> actionWhenWritten;
    juce::File lastExportFile;

    juce::Image backgroundImage;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> logoBounds; // a left press there opens the preferences
    bool logoShown = false;          // with a ring to show
    const juce::Colour baseWaveformColour { 0xff66ccff };
    bool captureToggleOn = true;
    int lastEditorWidth = 900, lastEditorHeight = 420;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessorEditor)
};
