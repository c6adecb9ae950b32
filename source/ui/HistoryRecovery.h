// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "RingMirror.h"
#include "StatusToast.h"
#include "ViewHold.h"
#include "WaveformView.h"
#include "engine/HistoryFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillomat
{

// A kept history in a line: when it started, the host, the track, its length and how it ended.
juce::String describeHistory (const history::Entry&);

// The histories kept on disk, as the window offers them: those no process writes any more,
// listed; the news of those that ended unexpectedly, told once per process for each; and one
// of them shown in the waveform view in place of the live recording, held, with the usual
// gestures, until the way back to live. The ring keeps recording all the while.
//
// A history to show waits while an export reads the window's copy (copyInUse), then replaces
// the copy at the next tick. Message thread only.
class HistoryRecovery : public ViewHold::Listener
{
public:
    HistoryRecovery (juce::File folder, RingMirror&, WaveformView&, ViewHold&, StatusToast&, std::function<bool()> copyInUse);

    // Reads the folder again.
    void refresh();

    // The kept histories no process writes (unreadable ones too, which can only be deleted),
    // newest first, as last read.
    const std::vector<history::Entry>& getEntries() const noexcept { return entries; }
    const juce::File& getFolder() const noexcept { return folder; }

    // Whether, as last read, histories with audio ended unexpectedly that this process has not
    // told of: true once for them (the asking counts as telling).
    bool takeNewEndings();

    // Shows a kept history in the view (once no export reads the copy). False, with the status
    // line saying why, when it is not one that can be shown or there is no memory for it.
    bool open (const juce::String& id);

    // Deletes a kept history, going back to live first if it is the one shown.
    bool remove (const juce::String& id);

    // The live view again.
    void backToLive();

    // The history the view shows, or none.
    const history::Entry* getShown() const noexcept;

    // A timer tick: a history waiting to be shown goes into the copy once no export reads it.
    void tick();

    // ViewHold::Listener: leaving the history forgets it.
    void viewHoldChanged (ViewHold::Mode before) override;

private:
    const history::Entry* find (const juce::String& id) const;
    bool showWaiting();

    juce::File folder;
    RingMirror& mirror;
    WaveformView& view;
    ViewHold& hold;
    StatusToast& status;
    std::function<bool()> copyInUse;

    std::vector<history::Entry> entries;
    std::optional<history::Entry> shown;
    std::unique_ptr<history::Reader> waiting; // to be shown once no export reads the copy
    std::optional<history::Entry> waitingEntry;

    JUCE_DECLARE_NON_COPYABLE (HistoryRecovery)
};

} // namespace quillomat
