// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The plug-in's window opened on the X display as a DAW opens it: what the screen shows, and a
// take left on it for a real pointer to drag out.

#include "WindowChecks.h"
#include "ScreenGrab.h"

#include "support/Pixels.h"

#include <cmath>
#include <iostream>

namespace quillomat::host
{
namespace
{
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

} // namespace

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

    const int waveform = support::countPixels (screen, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 140 && c.getBlue() > c.getRed() + 60; });
    report.check (waveform > 2000, "the waveform drawn in its colour: " + juce::String (waveform) + " pixels");

    const int logo = support::countPixels (screen.getClippedImage ({ 200, 380, 500, 40 }),
                                  support::isLogoCyan);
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

} // namespace quillomat::host
