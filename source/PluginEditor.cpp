// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "PluginProcessor.h"

QuillomatAudioProcessorEditor::QuillomatAudioProcessorEditor (QuillomatAudioProcessor& p)
    : AudioProcessorEditor (&p), processor (p)
{
    // Opening the window always switches Playback Capture on and resumes the live view.
    processor.setPlaybackCaptureEnabled (true);
    processor.setFrozenState (false);

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (juce::jlimit (minWidth, maxWidth, processor.editorWidth),
             juce::jlimit (minHeight, maxHeight, processor.editorHeight));
}

QuillomatAudioProcessorEditor::~QuillomatAudioProcessorEditor()
{
    processor.setEditorSize (lastEditorWidth, lastEditorHeight);
}

void QuillomatAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101010));
}

void QuillomatAudioProcessorEditor::resized()
{
    lastEditorWidth = getWidth();
    lastEditorHeight = getHeight();
}
