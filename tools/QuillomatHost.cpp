// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// quillomat-host: a small headless VST3 host. It loads a built Quillomat bundle through
// JUCE's VST3 hosting, with a play head of its own, and checks what a DAW would see:
//
//   quillomat-host identity    BUNDLE   the name, vendor, version, category and buses
//   quillomat-host layouts     BUNDLE   mono refused, stereo accepted
//   quillomat-host passthrough BUNDLE   audio comes out bit-identical
//   quillomat-host state       BUNDLE   a saved state restores every setting in a fresh instance
//   quillomat-host demo        BUNDLE   all of the above around a transport start and stop
//   quillomat-host window      BUNDLE [PNG]  opens the plug-in's window on the X display as a
//                                       DAW would, plays into it and checks what the screen shows
//   quillomat-host drag        BUNDLE   opens the window, plays a take and stops, then prints
//                                       "ready X Y" (a screen point on the selected take) and
//                                       keeps the window up for a real pointer to drag from
//
// Each command prints what it saw and exits 0 when everything matched, 1 otherwise.
// The host keeps the plug-in's preferences file in a private home folder of its own.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <random>

namespace
{
//==============================================================================
class Report
{
public:
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "  ok    " : "  FAIL  ") << what << std::endl;
        failures += ok ? 0 : 1;
    }

    void info (const juce::String& what) { std::cout << "  " << what << std::endl; }
    void heading (const juce::String& what) { std::cout << what << std::endl; }
    bool passed() const { return failures == 0; }

private:
    int failures = 0;
};

// The transport a DAW would report: playing or stopped, with a running sample position.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        return info;
    }

    bool playing = false;
    juce::int64 samplePosition = 0;
};

//==============================================================================
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    HostPlayHead playHead;
};

juce::PluginDescription findDescription (const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);

    if (types.isEmpty())
        return {};

    return *types.getFirst();
}

constexpr double hostSampleRate = 48000.0;
constexpr int hostMaxBlock = 8192;

std::unique_ptr<LoadedPlugin> loadPlugin (const juce::String& bundlePath, juce::String& error)
{
    auto plugin = std::make_unique<LoadedPlugin>();
    plugin->description = findDescription (bundlePath);

    if (plugin->description.name.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundlePath;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    plugin->instance = format.createInstanceFromDescription (plugin->description, hostSampleRate, hostMaxBlock, error);

    if (plugin->instance == nullptr)
        return nullptr;

    plugin->instance->setPlayHead (&plugin->playHead);
    plugin->instance->setPlayConfigDetails (2, 2, hostSampleRate, hostMaxBlock);
    plugin->instance->prepareToPlay (hostSampleRate, hostMaxBlock);
    return plugin;
}

//==============================================================================
bool runIdentity (const juce::String& bundlePath, Report& report)
{
    report.heading ("Identity");
    const auto d = findDescription (bundlePath);

    report.check (d.pluginFormatName == "VST3", "format: " + d.pluginFormatName);
    report.check (d.name == "Quillomat", "name: " + d.name);
    report.check (d.manufacturerName == "Tervalen Audio", "vendor: " + d.manufacturerName);
    report.check (d.version == "1.2.0", "version: " + d.version);
    report.check (d.category == "Fx", "category: " + d.category);
    report.check (! d.isInstrument, juce::String ("instrument: ") + (d.isInstrument ? "yes" : "no"));
    report.check (d.numInputChannels == 2 && d.numOutputChannels == 2,
                  "channels in/out: " + juce::String (d.numInputChannels) + "/" + juce::String (d.numOutputChannels));
    return report.passed();
}

//==============================================================================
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
    processor.releaseResources();

    for (const auto& c : cases)
    {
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
    processor.prepareToPlay (hostSampleRate, hostMaxBlock);
    return report.passed();
}

//==============================================================================
using SignalFill = std::function<void (juce::AudioBuffer<float>&, std::mt19937&)>;

struct Signal
{
    const char* name;
    SignalFill fill;
};

std::vector<Signal> testSignals()
{
    auto noise = [] (juce::AudioBuffer<float>& b, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, dist (rng));
    };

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
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min(), -1.0e-40f, 0.5f, -0.0f,
                                 std::numeric_limits<float>::max(), 1.0e-4f };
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

// Feeds one block and reports whether it came back bit for bit as it went in.
bool processAndCompare (LoadedPlugin& plugin, juce::AudioBuffer<float>& block)
{
    juce::AudioBuffer<float> original;
    original.makeCopyOf (block);

    juce::MidiBuffer midi;
    plugin.instance->processBlock (block, midi);
    plugin.playHead.samplePosition += block.getNumSamples();

    for (int c = 0; c < block.getNumChannels(); ++c)
        if (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), sizeof (float) * (size_t) block.getNumSamples()) != 0)
            return false;

    return true;
}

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
                    identical = processAndCompare (plugin, block) && identical;
                    ++blocks;
                }

            report.check (identical, juce::String (signal.name) + ", transport " + (playing ? "playing" : "stopped")
                                         + ": " + juce::String (blocks) + " blocks of 1 to 8192 samples");
        }
    }

    plugin.playHead.playing = false;
    return report.passed();
}

//==============================================================================
// The plug-in's own state sits inside the host's VST3 state: the component's stream holds
// an 8-byte "VstW" header, a 160-byte bank header and then the plug-in's data.
constexpr size_t vst2HeaderBytes = 16 + 160;

std::unique_ptr<juce::XmlElement> pluginStateFromHostState (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (head == nullptr)
        return nullptr;

    const auto* component = head->getChildByName ("IComponent");
    juce::MemoryBlock chunk;

    if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()) || chunk.getSize() <= vst2HeaderBytes)
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (chunk.getData()) + vst2HeaderBytes,
                                                   (int) (chunk.getSize() - vst2HeaderBytes));
}

// A host state whose component stream is the plug-in's data with no header, as a VST3
// host that never knew the VST2 version would hand it over.
juce::MemoryBlock hostStateFromPluginState (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock pluginData;
    juce::AudioProcessor::copyXmlToBinary (pluginState, pluginData);

    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginData.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (head, hostState);
    return hostState;
}

juce::File preferencesFile()
{
    return juce::File ("~/Tervalen Audio/Quillomat.settings");
}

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
        auto first = loadPlugin (bundlePath, error);

        if (first == nullptr)
        {
            report.check (false, "load: " + error);
            return false;
        }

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
        const bool same = state->getDoubleAttribute (name) == chosen.getDoubleAttribute (name);
        report.check (same, name + " = " + state->getStringAttribute (name) + " (saved " + chosen.getStringAttribute (name) + ")");
    }

    return report.passed();
}

//==============================================================================
// Plays a built-in signal with the transport stopped, then playing, then stopped again,
// checking that every block passes through unchanged.
bool runTransportDemo (LoadedPlugin& plugin, Report& report)
{
    report.heading ("Transport start and stop with a built-in signal");
    constexpr int blockSize = 512;
    const double rate = hostSampleRate;
    double phase = 0.0;

    auto playSeconds = [&] (double seconds, bool playing, float level)
    {
        plugin.playHead.playing = playing;
        bool identical = true;
        const int blocks = (int) std::ceil (seconds * rate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (2, blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                const float s = level * (float) std::sin (phase);
                block.setSample (0, i, s);
                block.setSample (1, i, 0.5f * s);
                phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            }

            identical = processAndCompare (plugin, block) && identical;
        }

        return identical;
    };

    report.check (playSeconds (0.5, false, 0.0f), "0.5 s of silence, transport stopped: passed through unchanged");
    report.check (playSeconds (2.0, true, 0.5f), "2 s of a 220 Hz tone, transport playing: passed through unchanged");
    report.check (playSeconds (0.5, false, 0.0f), "0.5 s of silence after the transport stopped: passed through unchanged");
    report.info ("played " + juce::String (plugin.playHead.samplePosition) + " samples at " + juce::String (rate, 0) + " Hz");
    return report.passed();
}

//==============================================================================
// What the screen shows of a rectangle, read back from the X server: the plug-in draws into
// a window of its own embedded in ours, so only the server holds the composed picture.
juce::Image grabScreen (juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image picture;

    if (XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (shot, x, y) | 0xff000000u));

        XDestroyImage (shot);
    }

    XCloseDisplay (display);
    return picture;
}

int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> matches)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// Plays a tone into the plug-in from the message thread, a 60th of a second at a time, with
// the transport playing; silence once the transport stops, as a host's track gives.
class TonePlayer : private juce::Timer
{
public:
    explicit TonePlayer (LoadedPlugin& p) : plugin (p)
    {
        plugin.playHead.playing = true;
        startTimerHz (60);
    }

    void stopTransport() { plugin.playHead.playing = false; }

private:
    void timerCallback() override
    {
        juce::AudioBuffer<float> block (2, 800);
        const float level = plugin.playHead.playing ? 0.6f : 0.0f;

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float s = level * (float) std::sin (phase) * (float) (0.5 + 0.5 * std::sin (phase * 0.004));
            block.setSample (0, i, s);
            block.setSample (1, i, s);
            phase += juce::MathConstants<double>::twoPi * 220.0 / hostSampleRate;
        }

        juce::MidiBuffer midi;
        plugin.instance->processBlock (block, midi);
        plugin.playHead.samplePosition += block.getNumSamples();
    }

    LoadedPlugin& plugin;
    double phase = 0.0;
};

// The plug-in's editor in a top-level window of ours, as a DAW shows it.
struct OpenWindow
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;

    ~OpenWindow()
    {
        if (window != nullptr)
        {
            window->setVisible (false);
            window->clearContentComponent();
        }
    }
};

std::unique_ptr<OpenWindow> openWindow (LoadedPlugin& plugin, Report& report)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        report.check (false, "an X display (set DISPLAY)");
        return nullptr;
    }

    auto shown = std::make_unique<OpenWindow>();
    shown->editor.reset (plugin.instance->createEditorIfNeeded());
    report.check (shown->editor != nullptr, "the plug-in opens its window");

    if (shown->editor == nullptr)
        return nullptr;

    // The window is mapped and placed by the window manager before the plug-in's view goes
    // in: the manager's first placement, arriving late, would otherwise resize the view to
    // whatever the bare window measured at that moment.
    shown->window = std::make_unique<juce::DocumentWindow> ("Quillomat", juce::Colours::black, 0);
    shown->window->setUsingNativeTitleBar (true);
    shown->window->setBounds (40, 40, shown->editor->getWidth(), shown->editor->getHeight());
    shown->window->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    shown->window->setContentNonOwned (shown->editor.get(), true);
    return shown;
}

bool runWindow (LoadedPlugin& plugin, const juce::String& pngPath, Report& report)
{
    report.heading ("The plug-in's window on the X display");
    const auto shown = openWindow (plugin, report);

    if (shown == nullptr)
        return false;

    auto& editor = shown->editor;
    auto& window = *shown->window;
    TonePlayer player (plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);

    const auto bounds = editor->getScreenBounds();
    report.check (editor->getWidth() == 900 && editor->getHeight() == 420,
                  "window size " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    report.check (window.isOnDesktop() && window.isShowing(), "the host window is on the desktop and showing");

    const auto screen = grabScreen (bounds);
    report.check (screen.isValid(), "the screen read back from the X server");

    if (! screen.isValid())
        return false;

    const auto corner = screen.getPixelAt (1, 1);
    report.check (corner == juce::Colour (0xff0d141c), "the window's background colour: " + corner.toDisplayString (false));

    const int waveform = countPixels (screen, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 140 && c.getBlue() > c.getRed() + 60; });
    report.check (waveform > 2000, "the waveform drawn in its colour: " + juce::String (waveform) + " pixels");

    const int logo = countPixels (screen.getClippedImage ({ 200, 380, 500, 40 }),
                                  [] (juce::Colour c) { return c.getGreen() > 140 && c.getBlue() > 140 && c.getRed() < 110; });
    report.check (logo > 50, "the logo in the toolbar: " + juce::String (logo) + " cyan pixels");

    if (pngPath.isNotEmpty())
    {
        juce::File file (pngPath);
        file.deleteFile();
        juce::FileOutputStream out (file);
        report.check (out.openedOk() && juce::PNGImageFormat().writeImageToStream (screen, out), "saved " + file.getFullPathName());
    }

    return report.passed();
}

// Plays a take and stops the transport, so that Playback Capture selects it and holds the
// view; then keeps the window up while something outside drags from it.
bool runDrag (LoadedPlugin& plugin, Report& report)
{
    report.heading ("A take to drag out of the window");
    const auto shown = openWindow (plugin, report);

    if (shown == nullptr)
        return false;

    TonePlayer player (plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    player.stopTransport();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);

    // The held view ends at the take's end, so the middle of the waveform lies on the take.
    const auto onTake = shown->editor->getScreenBounds().getPosition() + juce::Point<int> (450, 150);
    std::cout << "ready " << onTake.x << " " << onTake.y << std::endl;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30000);
    return report.passed();
}

//==============================================================================
int usage()
{
    std::cerr << "usage: quillomat-host {identity|layouts|passthrough|state|demo} PATH/Quillomat.vst3\n"
                 "       quillomat-host window PATH/Quillomat.vst3 [PICTURE.png]\n"
                 "       quillomat-host drag PATH/Quillomat.vst3" << std::endl;
    return 2;
}

// Keeps the plug-in's preferences file away from the user's real one.
class PrivateHome
{
public:
    PrivateHome()
    {
        folder = juce::File::createTempFile ("quillomat-host-home");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

int runCommand (const juce::String& command, const juce::String& bundlePath, const juce::String& pngPath)
{
    Report report;
    juce::String error;

    auto withPlugin = [&] (auto&& body)
    {
        auto plugin = loadPlugin (bundlePath, error);

        if (plugin == nullptr)
        {
            report.check (false, "load " + bundlePath + ": " + error);
            return false;
        }

        return body (*plugin);
    };

    if (command == "identity")
        runIdentity (bundlePath, report);
    else if (command == "layouts")
        withPlugin ([&] (LoadedPlugin& p) { return runLayouts (p, report); });
    else if (command == "passthrough")
        withPlugin ([&] (LoadedPlugin& p) { return runPassThrough (p, report); });
    else if (command == "state")
        runStateRoundTrip (bundlePath, report);
    else if (command == "demo")
    {
        std::cout << "Quillomat demo: loading " << bundlePath << std::endl;
        runIdentity (bundlePath, report);
        withPlugin ([&] (LoadedPlugin& p) { return runLayouts (p, report) && runTransportDemo (p, report) && runPassThrough (p, report); });
        runStateRoundTrip (bundlePath, report);
    }
    else if (command == "window")
        withPlugin ([&] (LoadedPlugin& p) { return runWindow (p, pngPath, report); });
    else if (command == "drag")
        withPlugin ([&] (LoadedPlugin& p) { return runDrag (p, report); });
    else
        return usage();

    std::cout << (report.passed() ? "All checks passed." : "Some checks FAILED.") << std::endl;
    return report.passed() ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && ! (argc == 4 && juce::String (argv[1]) == "window"))
        return usage();

    PrivateHome home;
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        result = runCommand (argv[1], cwd.getChildFile (argv[2]).getFullPathName(),
                             argc == 4 ? cwd.getChildFile (argv[3]).getFullPathName() : juce::String());
    }

    return result;
}
