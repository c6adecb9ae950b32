// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "TestSupport.h"

using namespace quillomat::test;

namespace
{
class Editor : public ProcessorTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> open() { return std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditor()); }
};

TEST_F (Editor, OpensAtTheSavedSizeWithinTheWindowLimits)
{
    const std::tuple<int, int, int, int> cases[] = {
        { 900, 420, 900, 420 },
        { 500, 2000, 600, 1350 },
        { 99999, -5, 2400, 300 },
    };

    for (const auto& [savedWidth, savedHeight, width, height] : cases)
    {
        processor->editorWidth = savedWidth;
        processor->editorHeight = savedHeight;
        const auto editor = open();
        ASSERT_NE (dynamic_cast<QuillomatAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (editor->getWidth(), width) << savedWidth << "x" << savedHeight;
        EXPECT_EQ (editor->getHeight(), height) << savedWidth << "x" << savedHeight;
    }
}

TEST_F (Editor, ClosingHandsTheWindowSizeToTheProcessorAndThePreferences)
{
    {
        const auto editor = open();
        editor->setSize (1200, 640);
    }

    EXPECT_EQ (processor->editorWidth, 1200);
    EXPECT_EQ (processor->editorHeight, 640);

    juce::PropertiesFile prefs (QuillomatAudioProcessor::getPreferencesOptions());
    EXPECT_EQ (prefs.getIntValue ("editorWidth"), 1200);
    EXPECT_EQ (prefs.getIntValue ("editorHeight"), 640);
}

TEST_F (Editor, OpeningSwitchesCaptureOnAndResumesTheLiveView)
{
    processor->setPlaybackCaptureEnabled (false);
    processor->setFrozenState (true);

    const auto editor = open();

    EXPECT_TRUE (processor->isPlaybackCaptureEnabled());
    EXPECT_FALSE (processor->isFrozen());
}
}
