// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Loading.h"

namespace quillomat::host
{

juce::PluginDescription findDescription (const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);

    if (types.isEmpty())
        return {};

    // Only the first type the factory lists is used, so a bundle holding several plug-ins always
    // yields its first.
    return *types.getFirst();
}

std::unique_ptr<LoadedPlugin> loadPlugin (const juce::String& bundlePath, juce::String& error)
{
    auto plugin = std::make_unique<LoadedPlugin>();
    plugin->description = findDescription (bundlePath);

    // findDescription gives a default-constructed description when the bundle lists nothing, so an
    // empty name marks that case.
    if (plugin->description.name.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundlePath;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    plugin->instance = format.createInstanceFromDescription (plugin->description, hostSampleRate, hostMaxBlock, error);

    // The VST3 format has already written its reason into error, so it is handed back unchanged.
    if (plugin->instance == nullptr)
        return nullptr;

    // The layout is read before setPlayConfigDetails asks for two inputs and two outputs, so the
    // instance's own choice is kept.
    plugin->ownLayout = plugin->instance->getBusesLayout();
    plugin->instance->setPlayHead (&plugin->playHead);
    plugin->instance->setPlayConfigDetails (2, 2, hostSampleRate, hostMaxBlock);
    plugin->instance->prepareToPlay (hostSampleRate, hostMaxBlock);
    return plugin;
}

} // namespace quillomat::host
