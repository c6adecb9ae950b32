// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "PluginProcessor.h"

namespace
{
// Tells the processor whether the audio device records anything: open, with an input channel
// on. Without one the window says so and points to "Options"; once a device opens it records.
// Checked as the device changes, and each second for a processor the holder made anew.
class InputWatcher final : private juce::ChangeListener, private juce::Timer
{
public:
    explicit InputWatcher (juce::StandalonePluginHolder& h) : holder (h)
    {
        holder.deviceManager.addChangeListener (this);
        tell();
        startTimer (1000);
    }

    ~InputWatcher() override { holder.deviceManager.removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { tell(); }
    void timerCallback() override { tell(); }

    void tell()
    {
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        const bool open = device != nullptr && device->isOpen() && ! device->getActiveInputChannels().isZero();

        if (auto* recorder = dynamic_cast<QuillomatAudioProcessor*> (holder.processor.get()))
            recorder->setAudioInputOpen (open);
    }

    juce::StandalonePluginHolder& holder;
};

class QuillomatStandaloneApp final : public juce::JUCEApplication
{
public:
    QuillomatStandaloneApp()
    {
        // Where JUCE's own standalone keeps the audio device settings: ~/.config/Quillomat.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        options.osxLibrarySubFolder = "Application Support";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, properties.getUserSettings(), false);
        auto* holder = window->getPluginHolder();
        holder->getMuteInputValue().setValue (false);
        inputs = std::make_unique<InputWatcher> (*holder);
        window->setVisible (true);
    }

    void shutdown() override
    {
        inputs = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->getPluginHolder()->savePluginState();

        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<InputWatcher> inputs; // watches the window's device manager: goes first
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (QuillomatStandaloneApp)
