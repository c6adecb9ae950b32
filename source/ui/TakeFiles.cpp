// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TakeFiles.h"

#include <utility>

namespace quillomat
{
namespace
{
// Takes up to this many samples (frames times channels) are written at once, within a frame;
// longer ones on the exporter's thread.
constexpr std::int64_t shortTakeSamples = 1 << 20;

const char* const notWritten = "The take could not be written";
} // namespace

TakeFiles::TakeFiles (const RingMirror& m, WaveformView& v, const CaptureEngine& e, StatusToast& s)
    : mirror (m), view (v), engine (e), status (s)
{
}

juce::File TakeFiles::takesFolder() const
{
    return engine.getSettings().getExportPrefs().takesFolder;
}

TakeFiles::WrittenTake TakeFiles::selectionKey() const
{
    const auto& selection = view.getSelection();
    const auto prefs = engine.getSettings().getExportPrefs();
    const auto firstPosition = mirror.getTotalSamples() > 0 ? mirror.positionOf ((int) view.ringIndex (selection.start)) : -1;
    const auto* history = mirror.getHistory();
    return { history != nullptr ? history->getFile() : juce::File(), mirror.getGeneration(), firstPosition, selection.start, selection.end,
             view.getChannelMode(), prefs.format, prefs.takesFolder, {}, {} };
}

// The selection as the samples an export writes, or nothing when they cannot all be had.
std::optional<TakeExporter::Take> TakeFiles::takeOfSelection() const
{
    const auto& selection = view.getSelection();
    const int valid = mirror.getValidSamples();
    const int channels = std::min (2, mirror.getNumChannels());

    if (! selection.exists || ! view.isHeld() || mirror.getTotalSamples() <= 0 || valid <= 0 || channels <= 0)
        return std::nullopt;

    auto toRecorded = [&] (std::int64_t index) { return juce::jlimit (0, valid - 1, view.ringIndex (index)); };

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
    take.channelMode = view.getChannelMode();
    take.sampleRate = mirror.getSampleRate() > 0.0 ? mirror.getSampleRate() : fallbackSampleRate;
    take.format = engine.getSettings().getExportPrefs().format;
    take.timelineStart = timelineAt (mirror.positionOf (start));

    for (int c = 0; c < channels; ++c)
        take.channels[(size_t) c] = mirror.getSamples().getReadPointer (c);

    // What the picture shows is what is written: every sample must be in the copy.
    if (! mirror.holds (take.firstStart, take.firstLength) || (take.secondLength > 0 && ! mirror.holds (0, take.secondLength)))
        return std::nullopt;

    return take;
}

// The host timeline's sample for a position of the copy's recording, where it is known.
std::optional<std::int64_t> TakeFiles::timelineAt (std::int64_t position) const
{
    if (const auto* history = mirror.getHistory())
        return history->getHeader().timelineAt (position);

    return engine.getTimelinePosition (mirror.getGeneration(), position);
}

bool TakeFiles::exportSelection()
{
    const auto take = takeOfSelection();

    if (! take.has_value() || ! writeIntoTakesFolder (*take))
        return false;

    written = selectionKey();
    written.file = lastExportFile;
    written.stamp = TakeExporter::stampOf (lastExportFile);
    return true;
}

bool TakeFiles::writeAudio (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    TakeExporter::Take take;
    take.numChannels = std::min (2, audio.getNumChannels());
    take.firstLength = audio.getNumSamples();
    take.sampleRate = usableSampleRate (sampleRate);
    take.format = engine.getSettings().getExportPrefs().format;

    for (int c = 0; c < take.numChannels; ++c)
        take.channels[(size_t) c] = audio.getReadPointer (c);

    if (take.numChannels <= 0 || take.firstLength <= 0)
        return false;

    return writeIntoTakesFolder (take);
}

// Writes a take now, into the takes folder or the temporary folder; the file becomes the last
// export, or none when it could not be written.
bool TakeFiles::writeIntoTakesFolder (const TakeExporter::Take& take)
{
    const auto file = TakeExporter::write (take, TakeExporter::folderFor (takesFolder()));
    lastExportFile = file.value_or (juce::File());
    return file.has_value();
}

// The selection's file: one written for it already, or a short take written now; a long take
// starts being written.
std::pair<TakeFiles::FileState, juce::File> TakeFiles::fileOfSelection()
{
    const auto take = takeOfSelection();

    if (! take.has_value())
        return { FileState::failed, {} };

    if (written.isOf (selectionKey()) && written.isOnDisk())
        return { FileState::ready, written.file };

    if (exporter.isWriting())
        return { writing.isOf (selectionKey()) ? FileState::writing : FileState::failed, {} };

    if ((std::int64_t) take->getNumFrames() * take->getNumOutputChannels() <= shortTakeSamples)
        return exportSelection() ? std::pair (FileState::ready, lastExportFile) : std::pair (FileState::failed, juce::File());

    lastExportFile = juce::File();
    writing = selectionKey();

    if (! exporter.startWriting (*take, TakeExporter::folderFor (takesFolder())))
        return { FileState::failed, {} };

    view.getSelectionLayer().showExportProgress (0.0f);
    return { FileState::writing, {} };
}

// A file already written for the selection is dragged at once; a short take is written now
// and dragged; a long one is written on the exporter's thread, and the drag waits for it.
bool TakeFiles::dragOutSelection()
{
    const auto [state, file] = fileOfSelection();

    if (state == FileState::ready)
        dragOut (file);
    else if (state == FileState::failed && view.isHeld())
        status.show (notWritten);

    return state == FileState::writing;
}

bool TakeFiles::dragOutWhenWritten()
{
    if (exporter.isWriting())
        return false;

    tick();

    if (written.isOf (selectionKey()) && written.isOnDisk())
        dragOut (written.file);

    return true;
}

void TakeFiles::tick()
{
    if (exporter.isWriting())
    {
        view.getSelectionLayer().showExportProgress (exporter.getProgress());
        return;
    }

    const auto outcome = exporter.takeOutcome();

    if (! outcome.has_value())
        return;

    view.getSelectionLayer().showExportProgress (std::nullopt);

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
            status.show (notWritten);
    }
}

void TakeFiles::viewHoldChanged (ViewHold::Mode before)
{
    // The copy changes under a live view, and when a kept history is shown, replaced or left.
    if (! view.isHeld() || view.isOnHistory() || before == ViewHold::Mode::onHistory)
        exporter.cancel();
}

//==============================================================================
juce::PopupMenu TakeFiles::selectionMenu()
{
    juce::PopupMenu menu;
    menu.addItem ((int) Action::save, "Save to takes folder");
    menu.addItem ((int) Action::copyPath, "Copy file path");
    menu.addItem ((int) Action::reveal, "Show in file manager");
    menu.addSeparator();
    menu.addItem ((int) Action::clearSelection, "Clear selection");
    return menu;
}

void TakeFiles::actOnSelection (Action action)
{
    // Clears the selection only; the view stays as it is.
    if (action == Action::clearSelection)
    {
        view.getSelectionLayer().clearWithPreview();
        view.repaint();
        return;
    }

    if (! view.getSelection().exists)
        return;

    const auto [state, file] = fileOfSelection();

    if (state == FileState::ready)
        completeAction (action, file);
    else if (state == FileState::writing)
        actionWhenWritten = action;
    else
        status.show (view.isHeld() ? notWritten : "Hold the view to save a take");
}

// Says where the file is, and whether it had to go into the temporary folder.
void TakeFiles::completeAction (Action action, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto where = folder == takesFolder() ? " in " + folder.getFullPathName()
                                               : " in the temporary folder " + folder.getFullPathName() + " (the takes folder cannot be written)";

    if (action == Action::save)
    {
        status.show ("Saved " + file.getFileName() + where);
    }
    else if (action == Action::copyPath)
    {
        juce::SystemClipboard::copyTextToClipboard (file.getFullPathName());
        status.show ("Copied the path of " + file.getFileName() + where);
    }
    else if (action == Action::reveal)
    {
        file.revealToUser();
        status.show ("Showing " + file.getFileName() + where);
    }
}

void TakeFiles::dragOut (const juce::File& file)
{
    if (onDragOut)
        onDragOut (file);
}

} // namespace quillomat
