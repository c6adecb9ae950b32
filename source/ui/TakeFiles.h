// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "RingMirror.h"
#include "StatusToast.h"
#include "TakeExporter.h"
#include "ViewHold.h"
#include "WaveformView.h"
#include "engine/CaptureEngine.h"

#include <optional>

namespace quillomat
{

// The selection's takes as files. A drag, the selection's menu or a key asks for the
// selection's file: one written for it already is handed out again while it is as it was
// written; a short take is written at once; a long one on the exporter's thread while the
// selection shows the progress, and what asked for it waits. The status line says what became
// of each. Nothing is written unless the view is held and the window's copy holds every selected
// sample, so what is written is what the picture shows.
//
// A kept history shown in the view is written the same way, with its own rate and timeline.
//
// Message thread only; while the exporter writes, the copy it reads must stay as it is
// (isWriting()), and letting go of the held view stops it.
class TakeFiles : public ViewHold::Listener
{
public:
    // What the selection's menu and keys do with its file.
    enum class Action
    {
        save = 1,     // "Save to takes folder", Ctrl+S
        copyPath,     // "Copy file path", Ctrl+C
        reveal,       // "Show in file manager"
        clearSelection
    };

    TakeFiles (const RingMirror&, WaveformView&, const CaptureEngine&, StatusToast&);

    // Drags a file out of the window (the window is the drag's source).
    std::function<void (const juce::File&)> onDragOut;

    static juce::PopupMenu selectionMenu();
    void actOnSelection (Action);

    // A drag began on the selection: true while it waits for the file to be written.
    bool dragOutSelection();
    // The drag moved on while it waits: true once the wait is over (dragged, or given up).
    bool dragOutWhenWritten();

    // Writes the selection, in the view's channel mode and the chosen format, to a new file now;
    // true only when the whole file was written and checked. It becomes the last export.
    bool exportSelection();

    // Writes audio recorded at sampleRate as a take file now, as a selection is written.
    bool writeAudio (const juce::AudioBuffer<float>&, double sampleRate);

    juce::File getLastExportFile() const { return lastExportFile; }

    bool isWriting() const { return exporter.isWriting(); }

    // A timer tick: the progress of a long take, and what to do once it is written.
    void tick();

    // ViewHold::Listener: a live view, or a kept history shown or left, changes the copy an
    // export reads; the export stops.
    void viewHoldChanged (ViewHold::Mode before) override;

private:
    // Which selection a file holds: the last one written, and the one being written. The
    // recording and the ring position of its first sample tell the same span of other audio
    // (a ring cleared since, or recorded over) from it.
    struct WrittenTake
    {
        juce::File history; // the kept history it is of, or none for the ring's recording
        juce::uint32 generation = 0;
        std::int64_t firstPosition = -1;
        std::int64_t start = -1, end = -1;
        ChannelMode channelMode = ChannelMode::stereo;
        TakeFormat format = TakeFormat::wavFloat32;
        juce::File folder; // the takes folder it was written for
        juce::File file;
        std::optional<TakeExporter::FileStamp> stamp; // the file as written

        // The file written for it is there, as it was written.
        bool isOnDisk() const { return stamp.has_value() && TakeExporter::stampOf (file) == stamp; }

        bool isOf (const WrittenTake& other) const noexcept
        {
            return history == other.history && generation == other.generation && firstPosition == other.firstPosition && start == other.start
                && end == other.end && channelMode == other.channelMode && format == other.format && folder == other.folder;
        }
    };

    enum class FileState
    {
        ready,
        writing,
        failed
    };

    WrittenTake selectionKey() const;
    std::optional<TakeExporter::Take> takeOfSelection() const;
    std::optional<std::int64_t> timelineAt (std::int64_t position) const;
    std::pair<FileState, juce::File> fileOfSelection();
    bool writeIntoTakesFolder (const TakeExporter::Take&);
    void completeAction (Action, const juce::File&);
    juce::File takesFolder() const;
    void dragOut (const juce::File&);

    const RingMirror& mirror;
    WaveformView& view;
    const CaptureEngine& engine;
    StatusToast& status;
    TakeExporter exporter; // stops before the copy it reads goes

    WrittenTake written, writing;
    std::optional<Action> actionWhenWritten;
    juce::File lastExportFile;

    JUCE_DECLARE_NON_COPYABLE (TakeFiles)
};

} // namespace quillomat
