// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the window tests share: a fixture that opens the real window on a real processor,
// drives its timer by calling the tick, clicks its controls as a user would and paints it
// into an image; and a look inside the window at the state a test checks.

#pragma once

#include "PluginEditor.h"
#include "TestSupport.h"

// Read and set the window's private state (the window names this struct as a friend).
struct EditorInspector
{
    QuillomatAudioProcessorEditor& e;

    int& visibleSamples() { return e.visibleSamples; }
    int& viewStartIndex() { return e.viewStartIndex; }
    int& frozenViewStart() { return e.frozenViewStart; }
    int& frozenWritePosition() { return e.frozenWritePosition; }
    int mirrorTotalSamples() const { return e.mirrorTotalSamples; }
    int mirrorValidSamples() const { return e.mirrorValidSamples; }
    int mirrorWritePosition() const { return e.mirrorWritePosition; }
    bool cacheValid() const { return e.cachedWaveform.valid; }
    const QuillomatAudioProcessorEditor::CachedWaveform& cache() const { return e.cachedWaveform; }
    bool& autoFrozen() { return e.autoFrozen; }
    bool& resizePending() { return e.resizePending; }
    bool preferencesVisible() const { return e.preferencesVisible; }
    int freezeFlashTicks() const { return e.freezeFlashTicks; }
    float staleness() const { return e.staleness; }
    float zoomFactor() const { return e.zoomFactor; }
    int channelMode() const { return e.channelMode; }
    bool showGrid() const { return e.showGrid; }
    juce::Colour waveformColour() const { return e.waveformColour; }
    juce::Rectangle<int> logoBounds() const { return e.logoBounds; }

    bool hasSelection() const { return e.hasSelection; }
    std::int64_t selectionStart() const { return e.selectionStartSample; }
    std::int64_t selectionEnd() const { return e.selectionEndSample; }
    bool selectionWraps() const { return e.selectionWraps; }

    // Puts a selection in place as a finished drag would leave it.
    void select (std::int64_t start, std::int64_t end)
    {
        e.hasSelection = true;
        e.selectionStartSample = start;
        e.selectionEndSample = end;
        e.selectionWraps = end < start;
        e.updateSelectionPixelGeometry();
    }

    juce::Rectangle<int> selectionPixels() const { return { e.selectionPixelX, 0, e.selectionPixelWidth, 1 }; }
    juce::Rectangle<int> selectionWrapPixels() const { return { e.selectionWrapPixelX, 0, e.selectionWrapPixelWidth, 1 }; }

    juce::TextButton& freezeButton() { return e.freezeButton; }
    juce::TextButton& midButton() { return e.midButton; }
    juce::TextButton& sideButton() { return e.sideButton; }
    juce::TextButton& stereoButton() { return e.stereoButton; }
    juce::TextButton& playbackCaptureButton() { return e.playbackCaptureButton; }
    juce::DrawableButton& refreshButton() { return e.refreshButton; }
    juce::ToggleButton& gridToggle() { return e.gridToggle; }
    juce::Slider& zoomSlider() { return e.zoomSlider; }
    juce::Slider& ampSlider() { return e.ampSlider; }
    juce::Slider& hueSlider() { return e.hueSlider; }
    juce::Label& hueLabel() { return e.hueLabel; }
    juce::Label& bufferLengthLabel() { return e.bufferLengthLabel; }
    juce::ComboBox& bufferLengthBox() { return e.bufferLengthBox; }
    QuillomatAudioProcessorEditor::ReaperHintToast& reaperHint() { return e.reaperHint; }
};

namespace quillomat::test
{

// A click on a button that toggles, as a user's click delivers it: the new state, then onClick.
inline void click (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

// A left-button press at a point of the window's own surface.
inline void press (juce::Component& editor, juce::Point<int> at,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    editor.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, at.toFloat(), now, 1, false));
}

// The window at its own size, children included, as the screen would show it.
inline juce::Image paintWindow (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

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

    EditorInspector inspect() { return { *editor }; }

    // One 60 Hz tick of the window.
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    // Feeds audio as a host does while the window ticks, so the mirror sees all of it.
    void feedWhileTicking (int numSamples, const SampleFunction& f)
    {
        constexpr int perTick = 4096;

        for (int done = 0; done < numSamples; done += perTick)
        {
            feed (juce::jmin (perTick, numSamples - done), f, 4096);
            tick();
        }
    }

    std::unique_ptr<QuillomatAudioProcessorEditor> editor;
};

} // namespace quillomat::test
