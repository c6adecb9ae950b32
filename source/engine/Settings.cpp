// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Settings.h"
#include "CaptureMath.h"
#include "ShallowXml.h"
#include "UserFolders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace quillomat
{
namespace
{
    const char* const stateTag = "QuillomatState";

    const char* const legacyPreferencesFolder = "Tervalen Audio";

    // Ours are a few hundred bytes; anything much larger is not.
    constexpr std::uintmax_t maxPreferencesBytes = 64 * 1024;
    constexpr int maxStateBytes = 64 * 1024;

    // A host's state block as JUCE's plug-ins lay it out (AudioProcessor::copyXmlToBinary): this
    // number, the text's length, the XML on one line and a closing zero byte.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    void writeBinaryXml (const juce::XmlElement& xml, juce::MemoryBlock& destination)
    {
        {
            juce::MemoryOutputStream out (destination, false);
            out.writeInt ((int) binaryXmlMagic);
            out.writeInt (0);
            xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
            out.writeByte (0);
        }

        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destination.getSize() - 9);
        destination.copyFrom (&length, 4, sizeof (length));
    }

    // A value held to a control's range; the fallback when it is not finite.
    template <typename Number>
    Number limited (double value, Number lowest, Number highest, Number fallback) noexcept
    {
        return std::isfinite (value) ? (Number) juce::jlimit ((double) lowest, (double) highest, value) : fallback;
    }

    // A takes folder named in the preferences: an absolute path, or the default folder.
    juce::File takesFolderFrom (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : Settings::defaultTakesFolder();
    }

    enum class Found
    {
        nothing, // no file, or an empty one: there is nothing to lose by writing it
        ours,
        notOurs
    };

    // Looks at the preferences file without letting its contents near a parser, and without
    // opening anything but a regular file of sane size (a pipe would hang the open or the read).
    Found examinePreferences (const juce::File& file)
    {
        std::error_code error;
        const std::filesystem::path path (file.getFullPathName().toStdString());
        const auto status = std::filesystem::status (path, error); // through links

        if (status.type() == std::filesystem::file_type::not_found)
            return Found::nothing;

        if (error || status.type() != std::filesystem::file_type::regular)
            return Found::notOurs;

        const auto size = std::filesystem::file_size (path, error);

        if (error || size > maxPreferencesBytes)
            return Found::notOurs;

        if (size == 0)
            return Found::nothing;

        juce::MemoryBlock contents;

        if (! file.loadFileAsData (contents))
            return Found::notOurs;

        const std::string_view text (static_cast<const char*> (contents.getData()), contents.getSize());
        return isShallowXml (text, "PROPERTIES", "VALUE") ? Found::ours : Found::notOurs;
    }

    // A state block that is one "QuillomatState" element, checked before any parser sees it,
    // with each attribute at most once. Attributes this version does not know (a newer one's)
    // are passed over: the seven it knows are read all the same.
    std::unique_ptr<juce::XmlElement> readOurState (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
            return nullptr;

        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic || length <= 0)
            return nullptr;

        const std::string_view text (bytes + 8, (size_t) std::min (sizeInBytes - 8, length));

        if (! isShallowXml (text, stateTag, {}))
            return nullptr;

        auto state = juce::parseXML (juce::String::fromUTF8 (bytes + 8, std::min (sizeInBytes - 8, length)));

        if (state == nullptr || ! state->hasTagName (stateTag))
            return nullptr;

        juce::StringArray names;

        for (int i = 0; i < state->getNumAttributes(); ++i)
            if (! names.addIfNotAlreadyThere (state->getAttributeName (i)))
                return nullptr;

        return state;
    }

    // Where the preferences file was kept before it moved under the user's configuration folder.
    juce::File legacyPreferencesFile (juce::PropertiesFile::Options options)
    {
        options.folderName = legacyPreferencesFolder;
        return options.getDefaultFile();
    }

    // Moves a file without ever losing it: JUCE renames it, or copies it and removes the copy
    // again when the original cannot go.
    bool moveWhole (const juce::File& from, const juce::File& to)
    {
        return makeFolder (to.getParentDirectory()).wasOk() && from.moveFileTo (to);
    }

    // The preferences file to use. One kept in the old place of our own is moved to the new place
    // once; when both places hold one, the newer is used and the other left where it is.
    juce::File choosePreferencesFile (const juce::PropertiesFile::Options& options)
    {
        const auto current = options.getDefaultFile();
        const auto legacy = legacyPreferencesFile (options);

        if (legacy == current || ! legacy.existsAsFile() || examinePreferences (legacy) != Found::ours)
            return current;

        if (examinePreferences (current) == Found::nothing)
            return moveWhole (legacy, current) ? current : legacy;

        return legacy.getLastModificationTime() > current.getLastModificationTime() ? legacy : current;
    }
} // namespace

Settings::Settings (const juce::PropertiesFile::Options& preferencesOptions)
{
    exportPrefs.takesFolder = defaultTakesFolder();

    const auto file = choosePreferencesFile (preferencesOptions);

    if (examinePreferences (file) != Found::notOurs)
        preferences = std::make_unique<juce::PropertiesFile> (file, preferencesOptions);

    readPreferences();
}

Settings::~Settings() = default;

juce::PropertiesFile::Options Settings::preferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillomat";
    options.filenameSuffix = ".settings";
    options.folderName = legacyPreferencesFolder;

   #if JUCE_LINUX || JUCE_BSD
    // The user's configuration folder, as the XDG base directories name it (an absolute folder
    // name is taken as it is).
    options.folderName = userFolder ("XDG_CONFIG_HOME", ".config").getChildFile (legacyPreferencesFolder).getFullPathName();
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    return options;
}

void Settings::readPreferences()
{
    if (preferences == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto& file = *preferences;
        values.hueOffset = limited (file.getDoubleValue ("hueOffset", 0.0), minHue, maxHue, 0.0f);
        values.showGrid = file.getBoolValue ("showGrid", false);
        values.bufferSeconds = snapBufferSeconds (file.getDoubleValue ("bufferSeconds", 120.0));
        values.editorWidth = limited (file.getDoubleValue ("editorWidth", 900.0), minEditorWidth, maxEditorWidth, 900);
        values.editorHeight = limited (file.getDoubleValue ("editorHeight", 420.0), minEditorHeight, maxEditorHeight, 420);
        exportPrefs.takesFolder = takesFolderFrom (file.getValue ("takesFolder"));
        exportPrefs.format = takeFormatForKey (file.getValue ("takeFormat").toStdString()).value_or (TakeFormat::wavFloat32);
        historyPrefs.keep = file.getBoolValue ("keepHistory", true);
        historyPrefs.days = limited (file.getDoubleValue ("historyDays", 7.0), minHistoryDays, maxHistoryDays, 7);
        historyPrefs.limitGiB = limited (file.getDoubleValue ("historyLimitGiB", 4.0), minHistoryGiB, maxHistoryGiB, 4.0);
        preferences->setValue ("bufferSeconds", values.bufferSeconds);
    }

    save();
}

// Under the lock: what the preferences file keeps, when there is one of ours.
void Settings::remember (const juce::Identifier& key, const juce::var& value)
{
    if (preferences != nullptr)
        preferences->setValue (key.toString(), value);
}

void Settings::save()
{
    // A failed save (read-only folder, full disk) keeps the values in memory; the next save
    // tries again.
    if (preferences != nullptr)
        preferences->saveIfNeeded();
}

Settings::Values Settings::get() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return values;
}

void Settings::setVisualPrefs (float hueOffset, bool showGrid, Persist persist)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.hueOffset = limited (hueOffset, minHue, maxHue, 0.0f);
        values.showGrid = showGrid;
        remember ("hueOffset", (double) values.hueOffset);
        remember ("showGrid", showGrid);
    }

    if (persist == Persist::now)
        save();

    notifyListeners();
}

void Settings::savePreferences()
{
    save();
}

void Settings::setEditorSize (int width, int height)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.editorWidth = juce::jlimit (minEditorWidth, maxEditorWidth, width);
        values.editorHeight = juce::jlimit (minEditorHeight, maxEditorHeight, height);
        remember ("editorWidth", values.editorWidth);
        remember ("editorHeight", values.editorHeight);
    }

    save();
    notifyListeners();
}

bool Settings::setBufferSeconds (double seconds)
{
    const double snapped = snapBufferSeconds (seconds);

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (snapped == values.bufferSeconds)
            return false;

        values.bufferSeconds = snapped;
        remember ("bufferSeconds", snapped);
    }

    save();
    notifyListeners();
    return true;
}

void Settings::setZoomFactor (float zoom)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.zoomFactor = limited (zoom, minZoom, maxZoom, 1.0f);
    }

    notifyListeners();
}

void Settings::setAmpScale (float scale)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.ampScale = limited (scale, minAmpScale, maxAmpScale, 1.0f);
    }

    notifyListeners();
}

Settings::ExportPrefs Settings::getExportPrefs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return exportPrefs;
}

juce::File Settings::defaultTakesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillomat");
}

Settings::HistoryPrefs Settings::getHistoryPrefs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return historyPrefs;
}

void Settings::setKeepHistory (bool keep)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        historyPrefs.keep = keep;
        remember ("keepHistory", keep);
    }

    save();
    notifyListeners();
}

void Settings::setTakesFolder (const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        exportPrefs.takesFolder = takesFolderFrom (folder.getFullPathName());
        remember ("takesFolder", exportPrefs.takesFolder.getFullPathName());
    }

    save();
    notifyListeners();
}

void Settings::setTakeFormat (TakeFormat format)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        exportPrefs.format = format;
        remember ("takeFormat", juce::String (infoOf (format).key.data(), infoOf (format).key.size()));
    }

    save();
    notifyListeners();
}

void Settings::writeState (juce::MemoryBlock& destination)
{
    const auto saved = get();

    juce::XmlElement state (stateTag);
    state.setAttribute ("editorWidth", saved.editorWidth);
    state.setAttribute ("editorHeight", saved.editorHeight);
    state.setAttribute ("zoomFactor", (double) saved.zoomFactor);
    state.setAttribute ("ampScale", (double) saved.ampScale);
    state.setAttribute ("hueOffset", (double) saved.hueOffset);
    state.setAttribute ("showGrid", saved.showGrid ? 1 : 0);
    state.setAttribute ("bufferSeconds", saved.bufferSeconds);

    {
        const std::lock_guard<std::mutex> guard (lock);
        remember ("editorWidth", saved.editorWidth);
        remember ("editorHeight", saved.editorHeight);
    }

    save();
    writeBinaryXml (state, destination);
}

bool Settings::restoreState (const void* data, int sizeInBytes)
{
    const auto state = readOurState (data, sizeInBytes);

    if (state == nullptr)
        return false;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // Numbers that do not parse read as 0 and are then held to their ranges; values that are
        // not finite fall back to the defaults.
        values.editorWidth = limited (state->getDoubleAttribute ("editorWidth", values.editorWidth), minEditorWidth, maxEditorWidth, values.editorWidth);
        values.editorHeight = limited (state->getDoubleAttribute ("editorHeight", values.editorHeight), minEditorHeight, maxEditorHeight, values.editorHeight);
        values.zoomFactor = limited (state->getDoubleAttribute ("zoomFactor", 1.0), minZoom, maxZoom, 1.0f);
        values.ampScale = limited (state->getDoubleAttribute ("ampScale", 1.0), minAmpScale, maxAmpScale, 1.0f);
        values.hueOffset = limited (state->getDoubleAttribute ("hueOffset", 0.0), minHue, maxHue, 0.0f);
        values.showGrid = state->getBoolAttribute ("showGrid", false);
        values.bufferSeconds = snapBufferSeconds (state->getDoubleAttribute ("bufferSeconds", values.bufferSeconds));

        remember ("hueOffset", (double) values.hueOffset);
        remember ("showGrid", values.showGrid);
        remember ("bufferSeconds", values.bufferSeconds);
    }

    save();
    notifyListeners();
    return true;
}

//==============================================================================
void Settings::addListener (Listener* listener) { listeners.push_back (listener); }

void Settings::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Settings::notifyListeners()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void Settings::deliverPendingChanges()
{
    handleUpdateNowIfNeeded();
}

void Settings::handleAsyncUpdate()
{
    // A listener may remove itself as it hears.
    for (auto* listener : std::vector<Listener*> (listeners))
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->settingsChanged();
}

//==============================================================================
int bufferLengthItemFor (double seconds) noexcept
{
    if (seconds >= 540.0)
        return 3;

    return seconds >= 240.0 ? 2 : 1;
}

double bufferSecondsForItem (int itemId) noexcept
{
    switch (itemId)
    {
        case 2: return 300.0;
        case 3: return 600.0;
        default: return 120.0;
    }
}

} // namespace quillomat
