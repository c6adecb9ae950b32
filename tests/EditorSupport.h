// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the window tests share: a fixture that opens the real window on a real processor,
// drives its timer by calling the tick, and finds its parts by their component IDs, as the
// user finds them on the screen.

#pragma once

#include "PluginEditor.h"
#include "TestSupport.h"
#include "support/Components.h"
#include "support/Pixels.h"
#include "ui/WindowLayout.h"

namespace quillomat::test
{

class EditorTest : public ProcessorTest
{
protected:
    void TearDown() override { editor.reset(); }

    QuillomatAudioProcessorEditor& open()
    {
        editor.reset();
        editor.reset (dynamic_cast<QuillomatAudioProcessorEditor*> (processor->createEditor()));
        return *editor;
    }

    // A fresh processor with no window, for the next case of a table.
    void restart (const juce::String& hostDescription = {})
    {
        editor.reset();
        preferencesFile().deleteFile();
        create (hostDescription);
        streamIndex = 0;
    }

    // One 60 Hz tick of the window.
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    // Feeds audio as a host does while the window ticks, so the window's copy sees all of it.
    void feedWhileTicking (int numSamples, const SampleFunction& f)
    {
        constexpr int perTick = 4096;

        for (int done = 0; done < numSamples; done += perTick)
        {
            feed (juce::jmin (perTick, numSamples - done), f, 4096);
            tick();
        }
    }

    // The window's parts.
    WaveformView& view() { return find<WaveformView> (*editor, "waveform"); }
    Toolbar& toolbar() { return find<Toolbar> (*editor, "toolbar"); }
    PreferencesPanel& panel() { return find<PreferencesPanel> (*editor, "preferences"); }
    ReaperHintToast& toast() { return find<ReaperHintToast> (*editor, "reaperHint"); }

    template <typename ComponentType>
    ComponentType& control (const char* id)
    {
        return find<ComponentType> (*editor, id);
    }

    juce::TextButton& button (const char* id) { return control<juce::TextButton> (id); }
    juce::Slider& slider (const char* id) { return control<juce::Slider> (id); }

    // The point of the window over pixel column x of the waveform, at height y of the window.
    juce::Point<int> atColumn (int x, int y = 150) const { return { editor->getWaveformBounds().getX() + x, y }; }

    std::unique_ptr<QuillomatAudioProcessorEditor> editor;
};

} // namespace quillomat::test
