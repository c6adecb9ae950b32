// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "ui/Fonts.h"

using namespace quillomat;

namespace
{
juce::String describeHost()
{
    const auto description = juce::PluginHostType().getHostDescription();
    return juce::String (description).isEmpty() ? juce::String ("Unknown Host") : juce::String (description);
}
} // namespace

//==============================================================================
QuillomatAudioProcessor::QuillomatAudioProcessor() : QuillomatAudioProcessor (describeHost()) {}

QuillomatAudioProcessor::QuillomatAudioProcessor (const juce::String& host)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostDescription (host.isNotEmpty() ? host : juce::String ("Unknown Host")),
      isReaper (hostDescription.containsIgnoreCase ("reaper")),
      engine (getPreferencesOptions())
{
    engine.getHistory().setHostName (hostDescription);

    // The fonts load once the host is idle after loading the plug-in, rather than in its first
    // window; a process that never runs its message loop (a plug-in scanner) never loads them.
    juce::MessageManager::callAsync ([] { warmFonts(); });
}

QuillomatAudioProcessor::~QuillomatAudioProcessor() = default;

juce::PropertiesFile::Options QuillomatAudioProcessor::getPreferencesOptions()
{
    return Settings::preferencesOptions();
}

//==============================================================================
const juce::String QuillomatAudioProcessor::getName() const { return "Quillomat"; }

double QuillomatAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillomatAudioProcessor::acceptsMidi() const { return false; }
bool QuillomatAudioProcessor::producesMidi() const { return false; }
bool QuillomatAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuillomatAudioProcessor::createEditor() { return new QuillomatAudioProcessorEditor (*this); }
bool QuillomatAudioProcessor::hasEditor() const { return true; }

int QuillomatAudioProcessor::getNumPrograms() { return 1; }
int QuillomatAudioProcessor::getCurrentProgram() { return 0; }
void QuillomatAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillomatAudioProcessor::getProgramName (int) { return {}; }
void QuillomatAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuillomatAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing or disabled main bus reads as an empty channel set, which is not stereo.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void QuillomatAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
   #if JUCE_MAJOR_VERSION >= 8
    engine.getHistory().setTrackName (properties.name.value_or (juce::String()));
   #else
    engine.getHistory().setTrackName (properties.name);
   #endif
}

//==============================================================================
void QuillomatAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

void QuillomatAudioProcessor::releaseResources() {}

void QuillomatAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The CPU's denormal mode stays as the host set it: switching it costs more than a short
    // block's work, and the level's sum, the only arithmetic on the samples that could make a
    // denormal, keeps clear of them itself.
    const auto transport = engine.record (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                                          getPlayHead(), getSampleRate());

    if (transport.started)
        requestReaperHint();

    // Standalone, the plug-in records its input and sends nothing out: its input is never
    // muted, and passing it on to the speakers could feed back into a microphone. In a host
    // the audio passes through untouched.
    if (wrapperType == wrapperType_Standalone)
        buffer.clear();
}

void QuillomatAudioProcessor::requestReaperHint() noexcept
{
    if (isReaper && ! reaperHintRequested.exchange (true))
        reaperHintPending.store (true);
}

//==============================================================================
void QuillomatAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    engine.getSettings().writeState (destData);
}

void QuillomatAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    engine.restoreState (data, sizeInBytes);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillomatAudioProcessor();
}
