// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "HistoryRecovery.h"

#include <set>

namespace quillomat
{
namespace
{
// The histories that ended unexpectedly which the windows of this process have told of.
std::set<juce::String>& toldOf()
{
    static std::set<juce::String> ids;
    return ids;
}

juce::String lengthOf (const history::Header& header)
{
    const auto seconds = header.sampleRate > 0.0 ? (std::int64_t) ((double) header.lengthInFrames() / header.sampleRate) : 0;
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}
} // namespace

juce::String describeHistory (const history::Entry& entry)
{
    if (entry.status == history::Entry::Status::unreadable)
        return entry.id + "  -  cannot be read: " + entry.why;

    const auto& header = entry.header;
    juce::StringArray parts;
    parts.add (juce::Time (header.startedMs).formatted ("%d %b %Y %H:%M"));
    parts.add (header.host.empty() ? juce::String ("unknown host") : juce::String::fromUTF8 (header.host.c_str()));

    if (! header.track.empty())
        parts.add (juce::String::fromUTF8 (header.track.c_str()));

    parts.add (lengthOf (header));
    parts.add (history::describe (entry.status));
    return parts.joinIntoString ("  -  ");
}

HistoryRecovery::HistoryRecovery (juce::File f, RingMirror& m, WaveformView& v, ViewHold& h, StatusToast& s, std::function<bool()> inUse)
    : folder (std::move (f)), mirror (m), view (v), hold (h), status (s), copyInUse (std::move (inUse))
{
}

void HistoryRecovery::refresh()
{
    entries.clear();

    for (auto& entry : history::list (folder))
        if (entry.status != history::Entry::Status::live)
            entries.push_back (std::move (entry));
}

bool HistoryRecovery::takeNewEndings()
{
    bool any = false;

    for (const auto& entry : entries)
        if (entry.status == history::Entry::Status::endedUnexpectedly && entry.header.lengthInFrames() > 0)
            any = toldOf().insert (entry.id).second || any;

    return any;
}

const history::Entry* HistoryRecovery::find (const juce::String& id) const
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

const history::Entry* HistoryRecovery::getShown() const noexcept
{
    return shown.has_value() ? &*shown : nullptr;
}

bool HistoryRecovery::open (const juce::String& id)
{
    const auto* entry = find (id);
    juce::String why = "it is no longer in the list";
    auto reader = entry != nullptr ? history::Reader::open (entry->file, why) : nullptr;

    // A history a running process writes is not shown: its audio changes as it is read.
    if (reader != nullptr && reader->isLive())
    {
        why = "a running host writes it";
        reader.reset();
    }

    if (reader == nullptr)
    {
        status.show ("The history cannot be opened: " + why);
        return false;
    }

    waiting = std::move (reader);
    waitingEntry = *entry;
    hold.showHistory(); // an export under way stops
    return showWaiting();
}

void HistoryRecovery::tick()
{
    if (waiting != nullptr)
        showWaiting();
}

// Puts the history waiting into the copy once no export reads it: false when there is no
// memory for it (the view goes back to live).
bool HistoryRecovery::showWaiting()
{
    if (copyInUse())
        return true;

    if (! mirror.showHistory (std::move (waiting)))
    {
        status.show ("Not enough memory to show the history");
        backToLive();
        return false;
    }

    shown = std::move (waitingEntry);
    view.showWholeRecording();
    return true;
}

bool HistoryRecovery::remove (const juce::String& id)
{
    const auto* entry = find (id);

    if (entry == nullptr)
        return false;

    if (shown.has_value() && shown->id == id)
        backToLive();

    const bool removed = history::remove (entry->file);
    status.show (removed ? "History deleted" : "The history could not be deleted");
    refresh();
    return removed;
}

void HistoryRecovery::backToLive()
{
    hold.release();
}

void HistoryRecovery::viewHoldChanged (ViewHold::Mode)
{
    if (! hold.isOnHistory())
    {
        shown.reset();
        waiting.reset();
        waitingEntry.reset();
    }
}

} // namespace quillomat
