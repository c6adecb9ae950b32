// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/TakeFormat.h"

#include <functional>
#include <memory>

namespace quillomat
{

// The preferences panel: an overlay over the whole window that dims it and shows a box with the
// grid, the buffer length, the waveform's hue, where takes go and in which format, and whether
// the history is kept on disk (with where, or why not, and a button for the kept histories'
// list). The takes folder's button shows the folder and opens a folder chooser. Presses inside
// the box on no control are swallowed; a press outside it asks to close the panel. The toolbar
// stays above it and keeps working. It reports choices through its callbacks and shows what it
// is told.
class PreferencesPanel : public juce::Component
{
public:
    PreferencesPanel();
    ~PreferencesPanel() override;

    std::function<void (bool)> onGridChanged;
    std::function<void (float)> onHueChanged;
    std::function<void (double)> onBufferLengthChosen; // in seconds
    std::function<void()> onCloseRequested;
    std::function<void (const juce::File&)> onTakesFolderChosen;
    std::function<void (TakeFormat)> onTakeFormatChosen;
    std::function<void (bool)> onKeepHistoryChanged;
    std::function<void()> onKeptHistoriesRequested;

    // What the controls show; none of these calls back.
    void showGrid (bool);
    void showHue (float);
    void showBufferLength (double seconds);
    void showTakesFolder (const juce::File&);
    void showTakeFormat (TakeFormat);
    void showKeepHistory (bool);
    void showHistoryNote (const juce::String&);

    float getHue() const;

    // The panel's box: the window less a sixth of its size on each side.
    juce::Rectangle<int> getBoxBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    juce::ToggleButton gridToggle;
    juce::Label bufferLengthLabel;
    juce::ComboBox bufferLengthBox;
    juce::Label hueLabel;
    juce::Slider hueSlider;
    juce::Label takesLabel;
    juce::TextButton takesFolderButton;
    juce::ComboBox takeFormatBox;
    juce::ToggleButton keepHistoryToggle;
    juce::Label historyNote;
    juce::TextButton keptHistoriesButton { "Kept histories..." };
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::File shownTakesFolder;

    void chooseTakesFolder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesPanel)
};

} // namespace quillomat
