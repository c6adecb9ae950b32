// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class QuillomatAudioProcessor;

// The plug-in window. For now a plain resizable frame at the saved size; it switches
// Playback Capture on and resumes the live view when it opens, and hands its size back
// to the processor when it closes.
class QuillomatAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minWidth = 600, minHeight = 300, maxWidth = 2400, maxHeight = 1350;

    explicit QuillomatAudioProcessorEditor (QuillomatAudioProcessor&);
    ~QuillomatAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuillomatAudioProcessor& processor;
    int lastEditorWidth = 900;
    int lastEditorHeight = 420;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessorEditor)
};
