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
#include <limits>

namespace quillomat::host
{
namespace
{
// Runs the message loop until the condition holds, however slow the machine; gives up after
// minutes, so that a broken build cannot hang.
template <typename Condition>
bool runUntil (Condition&& condition)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 180'000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

// Plays a tone into the plug-in from the message thread, a 60th of a second at a time, with
// the transport playing from a timeline sample on; silence before the timeline reaches
// toneFrom, and once the transport stops, as a host's track gives.
class TonePlayer : private juce::Timer
{
public:
    explicit TonePlayer (LoadedPlugin& p, juce::int64 timelineStart = 0, juce::int64 toneFrom = std::numeric_limits<juce::int64>::min())
        : plugin (p), toneStart (toneFrom)
    {
        plugin.playHead.samplePosition = timelineStart;
        plugin.playHead.playing = true;
        startTimerHz (60);
    }

    void stopTransport() { plugin.playHead.playing = false; }

    // Runs the message loop until count more blocks have been played, however slow the machine.
    void playBlocks (int count)
    {
        const int until = blocksPlayed + count;
        runUntil ([&] { return blocksPlayed >= until; });
    }

private:
    void timerCallback() override
    {
        juce::AudioBuffer<float> block (2, 800);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // A cosine, loud from its first sample.
            const bool sounds = plugin.playHead.playing && plugin.playHead.samplePosition + i >= toneStart;
            const float s = sounds ? 0.6f * (float) std::cos (phase) * (float) (0.5 + 0.5 * std::cos (phase * 0.004)) : 0.0f;
            block.setSample (0, i, s);
            block.setSample (1, i, s);

            if (sounds)
                phase += juce::MathConstants<double>::twoPi * 220.0 / hostSampleRate;
        }

        juce::MidiBuffer midi;
        plugin.instance->processBlock (block, midi);
        plugin.playHead.samplePosition += block.getNumSamples();
        ++blocksPlayed;
    }

    LoadedPlugin& plugin;
    const juce::int64 toneStart;
    double phase = 0.0;
    int blocksPlayed = 0;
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
    const bool placed = runUntil ([&]
    {
        auto* peer = shown->window->getPeer();
        return peer != nullptr && peer->getFrameSizeIfPresent() && isViewable (peer->getNativeHandle());
    });
    report.check (placed, "the window manager frames and shows the window");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // handles the placement it sent before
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
    player.playBlocks (150); // two and a half seconds of sound

    report.check (editor->getWidth() == 900 && editor->getHeight() == 420,
                  "window size " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    report.check (window.isOnDesktop() && window.isShowing(), "the host window is on the desktop and showing");

    // What the screen shows once the window has painted it: read back until it shows the
    // waveform and the logo, or for minutes at most.
    juce::Image screen;
    juce::Colour corner;
    int waveform = 0, logo = 0;

    const bool shownWhole = runUntil ([&]
    {
        screen = grabScreen (editor->getScreenBounds());

        if (! screen.isValid())
            return false;

        corner = screen.getPixelAt (1, 1);
        waveform = support::countPixels (screen, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 140 && c.getBlue() > c.getRed() + 60; });
        logo = support::countPixels (screen.getClippedImage ({ 200, 380, 500, 40 }), support::isLogoCyan);
        return waveform > 2000 && logo > 50;
    });

    report.check (shownWhole, "the screen shows the window whole");
    report.check (screen.isValid(), "the screen read back from the X server");

    if (! screen.isValid())
        return false;

    report.check (corner == juce::Colour (0xff0d141c), "the window's background colour: " + corner.toDisplayString (false));
    report.check (waveform > 2000, "the waveform drawn in its colour: " + juce::String (waveform) + " pixels");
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

// How long a window stays up for what happens outside: the checks end the host long before.
constexpr int keptUpMs = 600'000;

// Plays a take and stops the transport, so that Playback Capture selects it and holds the
// view; then keeps the window up while something outside drags from it.
bool runDrag (LoadedPlugin& plugin, Report& report)
{
    report.heading ("A take to drag out of the window");
    const auto shown = openWindow (plugin, report);

    if (shown == nullptr)
        return false;

    TonePlayer player (plugin);
    player.playBlocks (120); // two seconds of sound
    player.stopTransport();
    player.playBlocks (42); // the window takes the stop on one of its ticks meanwhile

    // The held view ends at the take's end, so the middle of the waveform lies on the take.
    const auto onTake = shown->editor->getScreenBounds().getPosition() + juce::Point<int> (450, 150);
    std::cout << "ready " << onTake.x << " " << onTake.y << std::endl;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (keptUpMs);
    return report.passed();
}

// Plays a take from a timeline sample on, its sound from another, and stops the transport, so
// that Playback Capture selects the take's sound and holds the view; prints "ready TAKES_FOLDER"
// and keeps the window up for a key press to save the take.
bool runTimelineTake (LoadedPlugin& plugin, juce::int64 timelineStart, juce::int64 toneFrom, Report& report)
{
    report.heading ("A take played from timeline sample " + juce::String (timelineStart) + ", its sound from "
                    + juce::String (toneFrom));
    const auto shown = openWindow (plugin, report);

    if (shown == nullptr)
        return false;

    TonePlayer player (plugin, timelineStart, toneFrom);
    const auto blocksToSound = (int) std::max ((juce::int64) 0, (toneFrom - timelineStart) / 800);
    player.playBlocks (blocksToSound + 60); // a second of sound
    player.stopTransport();
    player.playBlocks (30); // the window takes the stop on one of its ticks meanwhile

    const auto takes = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillomat");
    std::cout << "ready " << takes.getFullPathName() << std::endl;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (keptUpMs);
    return report.passed();
}

} // namespace quillomat::host
