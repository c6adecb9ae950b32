// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What a DAW sees of the bundle: its identity, the bus layouts it accepts, audio passing
// through bit for bit, its state restored in a fresh instance, and a transport start and stop.

#include "Checks.h"

#include "engine/UserFolders.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace quillomat::host
{
namespace
{
using SignalFill = std::function<void (juce::AudioBuffer<float>&, std::mt19937&)>;

struct Signal
{
    const char* name;
    SignalFill fill;
};

// Returns seven signals in a fixed order; noise and the mixed one draw from the caller's
// generator, so what they produce depends on how many values earlier signals took from it, while
// the constant ones ignore it.
std::vector<Signal> testSignals()
{
    // Each sample of each channel is drawn on its own, uniformly from -1 up to but not including
    // 1.
    auto noise = [] (juce::AudioBuffer<float>& b, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, dist (rng));
    };

    // Builds a fill that keeps its own copy of the value and writes it into every sample of every
    // channel.
    auto constant = [] (float value)
    {
        return [value] (juce::AudioBuffer<float>& b, std::mt19937&)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                std::fill_n (b.getWritePointer (c), b.getNumSamples(), value);
        };
    };

    // Every kind of value a broken upstream plug-in might send, interleaved with audio.
    auto hostile = [] (juce::AudioBuffer<float>& b, std::mt19937& rng)
    {
        // Ten values: NaNs of both signs, both infinities, values below the normal float range,
        // negative zero, the largest float and two ordinary levels.
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min(), -1.0e-40f, 0.5f, -0.0f,
                                 std::numeric_limits<float>::max(), 1.0e-4f };
        // The upper bound is inclusive, so with ten values the index runs from 0 to 9.
        std::uniform_int_distribution<size_t> pick (0, std::size (values) - 1);

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, values[pick (rng)]);
    };

    return {
        { "noise", noise },
        { "silence", constant (0.0f) },
        { "NaN", constant (std::numeric_limits<float>::quiet_NaN()) },
        { "+infinity", constant (std::numeric_limits<float>::infinity()) },
        { "-infinity", constant (-std::numeric_limits<float>::infinity()) },
        { "denormals", constant (std::numeric_limits<float>::denorm_min() * 3.0f) },
        { "mixed NaN/inf/denormal/audio", hostile },
    };
}

// The plug-in's own state sits inside the host's VST3 state: the component's stream holds
// an 8-byte "VstW" header, a 160-byte bank header and then the plug-in's data.
constexpr size_t vst2HeaderBytes = 16 + 160;

// Returns null when the host state is not JUCE's binary XML, has no IComponent child, fails to
// decode from base64, or is no longer than the header, since a chunk of exactly 176 bytes leaves
// no plug-in data to parse.
std::unique_ptr<juce::XmlElement> pluginStateFromHostState (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (head == nullptr)
        return nullptr;

    const auto* component = head->getChildByName ("IComponent");
    juce::MemoryBlock chunk;

    if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()) || chunk.getSize() <= vst2HeaderBytes)
        return nullptr;

    // Parses only what follows the skipped header.
    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (chunk.getData()) + vst2HeaderBytes,
                                                   (int) (chunk.getSize() - vst2HeaderBytes));
}

// The path the plug-in's settings file is expected at, from the user config folder that
// quillomat::userFolder resolves with these two arguments.
juce::File preferencesFile()
{
    return quillomat::userFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("Tervalen Audio/Quillomat.settings");
}

} // namespace

// A host state whose component stream is the plug-in's data with no header, as a VST3
// host that never knew the VST2 version would hand it over.
juce::MemoryBlock hostStateFromPluginState (const juce::XmlElement& pluginState)
{
    // The plug-in's XML becomes JUCE binary XML and then base64 text under IComponent; this is the
    // same wrapping pluginStateFromHostState undoes, but with no header in front of the data.
    juce::MemoryBlock pluginData;
    juce::AudioProcessor::copyXmlToBinary (pluginState, pluginData);

    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginData.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (head, hostState);
    return hostState;
}

// Seven signals, fifteen block sizes and three repeats give 45 blocks per signal and fourteen
// checks in all; the fixed seed makes the noise the same on every run.
bool runPassThrough (LoadedPlugin& plugin, Report& report)
{
    report.heading ("Pass-through (bit-identical)");
    const int blockSizes[] = { 1, 2, 3, 7, 32, 64, 100, 441, 512, 1000, 1024, 2048, 4096, 8191, 8192 };
    std::mt19937 rng (1234);

    for (const bool playing : { false, true })
    {
        plugin.playHead.playing = playing;

        for (const auto& signal : testSignals())
        {
            bool identical = true;
            int blocks = 0;

            for (const int size : blockSizes)
                for (int repeat = 0; repeat < 3; ++repeat)
                {
                    juce::AudioBuffer<float> block (2, size);
                    signal.fill (block, rng);
                    // The call comes before the && so that every block is still processed after
                    // one has failed.
                    identical = processAndCompare (plugin, block) && identical;
                    ++blocks;
                }

            report.check (identical, juce::String (signal.name) + ", transport " + (playing ? "playing" : "stopped")
                                         + ": " + juce::String (blocks) + " blocks of 1 to 8192 samples");
        }
    }

    // Leaves the transport stopped for whatever runs next.
    plugin.playHead.playing = false;
    return report.passed();
}

// The chosen values are set apart from the defaults, so a setting that fails to restore shows up;
// bufferSeconds is 300 here against the 120 a fresh instance is checked for.
bool runStateRoundTrip (const juce::String& bundlePath, Report& report)
{
    report.heading ("State round trip");

    juce::XmlElement chosen ("QuillomatState");
    chosen.setAttribute ("editorWidth", 1234);
    chosen.setAttribute ("editorHeight", 567);
    chosen.setAttribute ("zoomFactor", 12.5);
    chosen.setAttribute ("ampScale", 2.25);
    chosen.setAttribute ("hueOffset", -0.375);
    chosen.setAttribute ("showGrid", 1);
    chosen.setAttribute ("bufferSeconds", 300.0);

    juce::String error;
    juce::MemoryBlock saved;

    {
        // The braces end the first instance before the preferences file is deleted and the second
        // one is loaded.
        auto first = loadPlugin (bundlePath, error);

        if (first == nullptr)
        {
            report.check (false, "load: " + error);
            return false;
        }

        // What goes in is header-less, while saved is whatever the plug-in itself returns, which
        // is what the second instance is later given.
        const auto chosenState = hostStateFromPluginState (chosen);
        first->instance->setStateInformation (chosenState.getData(), (int) chosenState.getSize());
        first->instance->getStateInformation (saved);
    }

    // The fresh instance must not learn anything from the preferences file the first one wrote.
    preferencesFile().deleteFile();

    auto second = loadPlugin (bundlePath, error);

    if (second == nullptr)
    {
        report.check (false, "load: " + error);
        return false;
    }

    juce::MemoryBlock fresh;
    second->instance->getStateInformation (fresh);
    const auto defaults = pluginStateFromHostState (fresh);
    // Exactly 120.0 is required; a missing attribute reads as 0 and fails.
    report.check (defaults != nullptr && defaults->getDoubleAttribute ("bufferSeconds") == 120.0,
                  "a fresh instance starts from the defaults: " + (defaults != nullptr ? defaults->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String ("no state")));

    second->instance->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->instance->getStateInformation (restored);
    const auto state = pluginStateFromHostState (restored);

    if (state == nullptr)
    {
        report.check (false, "the restored instance returned a state the host can read");
        return false;
    }

    for (int i = 0; i < chosen.getNumAttributes(); ++i)
    {
        const auto name = chosen.getAttributeName (i);
        // Comparing as doubles lets "1" and 1.0 match; 12.5, 2.25 and -0.375 are exact in binary,
        // so == is enough, and since no chosen value is 0, a missing attribute, which reads as 0,
        // fails.
        const bool same = state->getDoubleAttribute (name) == chosen.getDoubleAttribute (name);
        report.check (same, name + " = " + state->getStringAttribute (name) + " (saved " + chosen.getStringAttribute (name) + ")");
    }

    return report.passed();
}

bool runIdentity (LoadedPlugin& plugin, Report& report)
{
    report.heading ("Identity");
    const auto& d = plugin.description;

    // Each field must match exactly, so the message shows what was found.
    report.check (d.pluginFormatName == "VST3", "format: " + d.pluginFormatName);
    report.check (d.name == "Quillomat", "name: " + d.name);
    report.check (d.manufacturerName == "Tervalen Audio", "vendor: " + d.manufacturerName);
    report.check (d.version == "1.2.0", "version: " + d.version);
    report.check (d.category == "Fx", "category: " + d.category);
    report.check (! d.isInstrument, juce::String ("instrument: ") + (d.isInstrument ? "yes" : "no"));

    // From the instance's own buses: JUCE 8 describes a bundle from its moduleinfo.json without
    // making an instance, and that description carries no channel counts.
    const int ins = plugin.ownLayout.getMainInputChannels(), outs = plugin.ownLayout.getMainOutputChannels();
    report.check (ins == 2 && outs == 2, "channels in/out: " + juce::String (ins) + "/" + juce::String (outs));
    return report.passed();
}

// Only stereo in with stereo out is expected to be accepted; a check passes when the answer
// matches the expectation, so a refused mono case counts as a pass.
bool runLayouts (LoadedPlugin& plugin, Report& report)
{
    report.heading ("Bus layouts");
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool expected;
    };

    const Case cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
    };

    // A host asks the plug-in itself only while it is not processing. (A disabled bus is a
    // separate VST3 call the plug-in does not answer; the unit tests cover that case.)
    auto& processor = *plugin.instance;
    // Stops processing so the instance can be asked about layouts as a host would ask it.
    processor.releaseResources();

    for (const auto& c : cases)
    {
        // One main input bus and one main output bus per case.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        const bool accepted = processor.checkBusesLayoutSupported (layout);
        report.check (accepted == c.expected, juce::String (c.name) + (accepted ? ": accepted" : ": refused"));
    }

    // Leave the plug-in in the layout the rest of the run uses.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (Set::stereo());
    stereo.outputBuses.add (Set::stereo());
    processor.setBusesLayout (stereo);
    // Prepares again so that later processBlock calls run on a prepared instance.
    processor.prepareToPlay (hostSampleRate, hostMaxBlock);
    return report.passed();
}

// Plays a built-in signal with the transport stopped, then playing, then stopped again,
// checking that every block passes through unchanged.
bool runTransportDemo (LoadedPlugin& plugin, Report& report)
{
    // Phase lives outside the lambda and carries across the three calls, so the tone continues
    // where the last block ended.
    report.heading ("Transport start and stop with a built-in signal");
    constexpr int blockSize = 512;
    const double rate = hostSampleRate;
    double phase = 0.0;

    auto playSeconds = [&] (double seconds, bool playing, float level)
    {
        plugin.playHead.playing = playing;
        bool identical = true;
        // Rounds up to whole blocks: at 48 kHz, for instance, 0.5 s is 24000 / 512 = 46.875, so 47
        // blocks, and 2 s is 187.5, so 188.
        const int blocks = (int) std::ceil (seconds * rate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (2, blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                const float s = level * (float) std::sin (phase);
                block.setSample (0, i, s);
                // The right channel is half the left, so the two channels differ and a swap or mix
                // of them would show.
                block.setSample (1, i, 0.5f * s);
                // Advances by 2π·220/rate per sample; with level 0 every sample is zero whatever
                // the phase.
                phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            }

            identical = processAndCompare (plugin, block) && identical;
        }

        return identical;
    };

    report.check (playSeconds (0.5, false, 0.0f), "0.5 s of silence, transport stopped: passed through unchanged");
    report.check (playSeconds (2.0, true, 0.5f), "2 s of a 220 Hz tone, transport playing: passed through unchanged");
    report.check (playSeconds (0.5, false, 0.0f), "0.5 s of silence after the transport stopped: passed through unchanged");
    // samplePosition is never reset here, so it also counts blocks processed earlier on the same
    // plugin.
    report.info ("played " + juce::String (plugin.playHead.samplePosition) + " samples at " + juce::String (rate, 0) + " Hz");
    return report.passed();
}

// Processing works in place, so the input is copied first; memcmp compares bits, which lets a NaN
// match itself and makes a sign change of zero count as a difference, unlike float ==.
bool processAndCompare (LoadedPlugin& plugin, juce::AudioBuffer<float>& block)
{
    juce::AudioBuffer<float> original;
    original.makeCopyOf (block);

    juce::MidiBuffer midi;
    plugin.instance->processBlock (block, midi);
    // Advanced after processing, so the next block sees the position just past this one.
    plugin.playHead.samplePosition += block.getNumSamples();

    for (int c = 0; c < block.getNumChannels(); ++c)
        if (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), sizeof (float) * (size_t) block.getNumSamples()) != 0)
            return false;

    return true;
}

} // namespace quillomat::host
