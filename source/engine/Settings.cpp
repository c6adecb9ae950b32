// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Settings.h"
#include "CaptureMath.h"

#include <cmath>

namespace quillomat
{
namespace
{
    const char* const stateTag = "QuillomatState";

    // Reads a setting saved as a number into an int without overflowing on absurd values.
    int toSaneInt (double value, int fallback) noexcept
    {
        if (! std::isfinite (value))
            return fallback;

        return (int) juce::jlimit (-1.0e9, 1.0e9, value);
    }

    float finiteOr (double value, float fallback) noexcept
    {
        return std::isfinite (value) && std::abs (value) < 1.0e30 ? (float) value : fallback;
    }
} // namespace

Settings::Settings (const juce::PropertiesFile::Options& preferencesOptions)
    : preferences (std::make_unique<juce::PropertiesFile> (preferencesOptions))
{
    readPreferences();
}

Settings::~Settings() = default;

juce::PropertiesFile::Options Settings::preferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillomat";
    options.filenameSuffix = ".settings";
    options.folderName = "Tervalen Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    return options;
}

void Settings::readPreferences()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.hueOffset = finiteOr (preferences->getDoubleValue ("hueOffset", 0.0), 0.0f);
        values.showGrid = preferences->getBoolValue ("showGrid", false);
        values.bufferSeconds = snapBufferSeconds (preferences->getDoubleValue ("bufferSeconds", 120.0));
        values.editorWidth = toSaneInt (preferences->getDoubleValue ("editorWidth", 900.0), 900);
        values.editorHeight = toSaneInt (preferences->getDoubleValue ("editorHeight", 420.0), 420);
        preferences->setValue ("bufferSeconds", values.bufferSeconds);
    }

    save();
}

void Settings::save()
{
    // A failed save (read-only folder, full disk) keeps the values in memory; the next save
    // tries again.
    preferences->saveIfNeeded();
}

Settings::Values Settings::get() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return values;
}

void Settings::setVisualPrefs (float hueOffset, bool showGrid)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.hueOffset = hueOffset;
        values.showGrid = showGrid;
        preferences->setValue ("hueOffset", (double) hueOffset);
        preferences->setValue ("showGrid", showGrid);
    }

    save();
    notifyListeners();
}

void Settings::setEditorSize (int width, int height)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.editorWidth = width;
        values.editorHeight = height;
        preferences->setValue ("editorWidth", width);
        preferences->setValue ("editorHeight", height);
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
        preferences->setValue ("bufferSeconds", snapped);
    }

    save();
    notifyListeners();
    return true;
}

void Settings::setZoomFactor (float zoom)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.zoomFactor = zoom;
    }

    notifyListeners();
}

void Settings::setAmpScale (float scale)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        values.ampScale = scale;
    }

    notifyListeners();
}

std::unique_ptr<juce::XmlElement> Settings::createState()
{
    const auto saved = get();

    auto state = std::make_unique<juce::XmlElement> (stateTag);
    state->setAttribute ("editorWidth", saved.editorWidth);
    state->setAttribute ("editorHeight", saved.editorHeight);
    state->setAttribute ("zoomFactor", (double) saved.zoomFactor);
    state->setAttribute ("ampScale", (double) saved.ampScale);
    state->setAttribute ("hueOffset", (double) saved.hueOffset);
    state->setAttribute ("showGrid", saved.showGrid ? 1 : 0);
    state->setAttribute ("bufferSeconds", saved.bufferSeconds);

    {
        const std::lock_guard<std::mutex> guard (lock);
        preferences->setValue ("editorWidth", saved.editorWidth);
        preferences->setValue ("editorHeight", saved.editorHeight);
    }

    save();
    return state;
}

bool Settings::restoreState (const juce::XmlElement& state)
{
    if (! state.hasTagName (stateTag))
        return false;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // Numbers that do not parse read as 0; values that are not finite fall back to the
        // defaults so the window never has to draw with them.
        values.editorWidth = toSaneInt (state.getDoubleAttribute ("editorWidth", values.editorWidth), values.editorWidth);
        values.editorHeight = toSaneInt (state.getDoubleAttribute ("editorHeight", values.editorHeight), values.editorHeight);
        values.zoomFactor = finiteOr (state.getDoubleAttribute ("zoomFactor", 1.0), 1.0f);
        values.ampScale = finiteOr (state.getDoubleAttribute ("ampScale", 1.0), 1.0f);
        values.hueOffset = finiteOr (state.getDoubleAttribute ("hueOffset", 0.0), 0.0f);
        values.showGrid = state.getBoolAttribute ("showGrid", false);
        values.bufferSeconds = snapBufferSeconds (state.getDoubleAttribute ("bufferSeconds", values.bufferSeconds));

        preferences->setValue ("hueOffset", (double) values.hueOffset);
        preferences->setValue ("showGrid", values.showGrid);
        preferences->setValue ("bufferSeconds", values.bufferSeconds);
    }

    save();
    notifyListeners();
    return true;
}

//==============================================================================
void Settings::addListener (Listener* listener) { listeners.add (listener); }
void Settings::removeListener (Listener* listener) { listeners.remove (listener); }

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
    listeners.call ([] (Listener& l) { l.settingsChanged(); });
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
