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
    const juce::AudioBuffer<float>& mirror() const { return e.mirrorBuffer; }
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
    bool exportDragArmed() const { return e.exportDragArmed; }
    bool previewVisible() const { return e.previewVisible; }
    juce::Rectangle<int> previewPixels() const { return { e.previewPixelX, 0, e.previewPixelWidth, 1 }; }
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

// A mouse on the window's own surface: presses, drags, releases and wheel turns delivered as
// the window receives them, with the press point and click count a real mouse would carry.
class Mouse
{
public:
    explicit Mouse (juce::Component& c) : target (c) {}

    void down (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        downAt = p;
        buttons = mods;
        clickCount = clicks;
        target.mouseDown (event (p, buttons));
    }

    void dragTo (juce::Point<int> p) { target.mouseDrag (event (p, buttons)); }
    void up (juce::Point<int> p) { target.mouseUp (event (p, buttons)); }

    void click (juce::Point<int> p, int clicks = 1)
    {
        down (p, juce::ModifierKeys::leftButtonModifier, clicks);
        up (p);
    }

    // Press, move there in steps, release.
    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (from, mods);
        for (int step = 1; step <= 4; ++step)
            dragTo (from + (to - from) * step / 4);
        up (to);
    }

    void wheel (juce::Point<int> p, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        target.mouseWheelMove (event (p, mods), details);
    }

private:
    juce::MouseEvent event (juce::Point<int> p, juce::ModifierKeys mods) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &target, &target, now, downAt.toFloat(), now, clickCount, p != downAt);
    }

    juce::Component& target;
    juce::Point<int> downAt;
    juce::ModifierKeys buttons;
    int clickCount = 1;
};

// A left-button press at a point of the window's own surface.
inline void press (juce::Component& editor, juce::Point<int> at)
{
    Mouse (editor).down (at);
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

    // A fresh processor with no window, for the next case of a table.
    void restart()
    {
        editor.reset();
        ProcessorTest::SetUp();
        streamIndex = 0;
    }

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
