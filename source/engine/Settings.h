// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "TakeFormat.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quillomat
{

// The settings an instance keeps. Seven are saved with the host's project, and four of those
// (hue, grid, buffer length and window size) also in the per-user preferences file that new
// instances start from; the others, where takes are written and in which format and how the
// history is kept on disk, are kept in the preferences file only. The one owner
// of these values; the capture engine and the window both read them here.
//
// Every value is held to the range of the control that shows it, whatever a project state, a
// preferences file or a caller hands in. A project state or a preferences file is read only
// when it is plainly the plug-in's own: small, one level of XML, nothing more. A preferences
// file that is not (a pipe, a link to one, a huge, nested or compressed file) is neither read
// nor ever written over: the instance then starts from the defaults and keeps its settings in
// memory only.
//
// Threads: any thread but the audio thread (a host may save or restore the project, or prepare,
// on a thread of its own). The values are read and changed under a short lock; the file saves
// under the file's own lock. Listeners hear of every change on the message thread: at once when
// the change was made there, soon after when it was made elsewhere.
class Settings : private juce::AsyncUpdater
{
public:
    // The ranges of the controls that show the settings.
    static constexpr int minEditorWidth = 600, maxEditorWidth = 2400;
    static constexpr int minEditorHeight = 300, maxEditorHeight = 1350;
    static constexpr float minZoom = 1.0f, maxZoom = 64.0f;
    static constexpr float minAmpScale = 0.25f, maxAmpScale = 4.0f;
    static constexpr float minHue = -1.0f, maxHue = 1.0f;

    struct Values
    {
        int editorWidth = 900;
        int editorHeight = 420;
        float zoomFactor = 1.0f;
        float ampScale = 1.0f;
        float hueOffset = 0.0f;
        bool showGrid = false;
        double bufferSeconds = 120.0; // always 120, 300 or 600

        bool operator== (const Values&) const = default;
    };

    // Reads the preferences file if it is the plug-in's own (and writes the buffer length back,
    // snapped).
    explicit Settings (const juce::PropertiesFile::Options& preferencesOptions);
    ~Settings() override;

    // Where the preferences file lives: "Quillomat.settings" in the folder "Tervalen Audio" of
    // the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config). A file of ours
    // that earlier versions kept in ~/Tervalen Audio is moved there once; when both places hold
    // one, the newer is used and the other left as it is.
    static juce::PropertiesFile::Options preferencesOptions();

    Values get() const;

    // False when the preferences file was there but not the plug-in's own: it is left alone.
    bool arePreferencesSaved() const noexcept { return preferences != nullptr; }

    // When a change reaches the preferences file: at once, or at the next savePreferences() (a
    // control being dragged saves once, not at every step).
    enum class Persist
    {
        now,
        later
    };

    // These write what the preferences file keeps of them, and save it as asked.
    void setVisualPrefs (float hueOffset, bool showGrid, Persist = Persist::now);
    void setEditorSize (int width, int height);

    // Saves the changes that were kept for later, if any.
    void savePreferences();

    // Snaps the length to 2, 5 or 10 minutes; false, writing nothing, when that is what it was.
    bool setBufferSeconds (double seconds);

    // Kept with the project only.
    void setZoomFactor (float);
    void setAmpScale (float);

    // Where takes are written and how: kept in the preferences file only.
    struct ExportPrefs
    {
        juce::File takesFolder; // always an absolute path
        TakeFormat format = TakeFormat::wavFloat32;

        bool operator== (const ExportPrefs&) const = default;
    };

    ExportPrefs getExportPrefs() const;

    // A folder that is not an absolute path chooses the default one.
    void setTakesFolder (const juce::File&);
    void setTakeFormat (TakeFormat);

    // "Quillomat" in the user's music folder.
    static juce::File defaultTakesFolder();

    // Whether the history is kept on disk, and for how long: kept in the preferences file only.
    // Kept histories older than the days, or the oldest beyond the total, are deleted.
    static constexpr int minHistoryDays = 1, maxHistoryDays = 365;
    static constexpr double minHistoryGiB = 0.25, maxHistoryGiB = 1024.0;

    struct HistoryPrefs
    {
        bool keep = true;
        int days = 7;
        double limitGiB = 4.0;

        bool operator== (const HistoryPrefs&) const = default;
    };

    HistoryPrefs getHistoryPrefs() const;
    void setKeepHistory (bool);

    // The project state: one "QuillomatState" element with the seven values, in the host's
    // state block as JUCE's plug-ins lay it out (AudioProcessor::copyXmlToBinary). Making it
    // also saves the window size to the preferences file.
    void writeState (juce::MemoryBlock&);

    // Takes every value from a state block; values that are missing take their defaults (the
    // window size and buffer length keep their current ones). The hue, grid and length become
    // the preferences. Attributes it does not know (a newer version's) are passed over. False,
    // changing nothing, for a block that is not one element with attributes only, each once.
    bool restoreState (const void* data, int sizeInBytes);

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void settingsChanged() = 0;
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    // Tells the listeners now of a change made on another thread that they have not heard of
    // yet, rather than when the message comes. Message thread.
    void deliverPendingChanges();

private:
    void readPreferences();
    void remember (const juce::Identifier& key, const juce::var& value);
    void save();
    void notifyListeners();
    void handleAsyncUpdate() override;

    mutable std::mutex lock; // the values and the preferences file's copy of them
    Values values;
    ExportPrefs exportPrefs;
    HistoryPrefs historyPrefs;
    std::unique_ptr<juce::PropertiesFile> preferences; // none when the file there is not ours
    std::vector<Listener*> listeners;                   // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

// Which "Buffer length" item shows a length: "10 minutes" from 540 s, "5 minutes" from 240 s.
int bufferLengthItemFor (double seconds) noexcept;

// The length an item chooses.
double bufferSecondsForItem (int itemId) noexcept;

} // namespace quillomat
