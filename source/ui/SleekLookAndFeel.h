// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The window's flat dark look: buttons without backgrounds whose text or icon carries all
// their state, a viewfinder icon for the Playback Capture button, text-only popup menus, and in
// the preferences the two kinds of control that must read as controls there: combo boxes in a
// thin outline with their arrow, and the takes folder's button, outlined, with a folder glyph.
class SleekLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Colours outside the framework's scheme.
    static constexpr juce::uint32 captureRed = 0xffff3b30;
    static constexpr juce::uint32 selectionOrange = 0xffff9933;

    // The channel-mode buttons ("L+R", "M", "S") share this radio group.
    static constexpr int channelModeRadioGroup = 1001;

    // Component ID of the Playback Capture button, drawn as an icon.
    static constexpr const char* playbackCaptureId = "playbackCapture";

    // Component ID of the button that shows and chooses the takes folder.
    static constexpr const char* takesFolderId = "takesFolder";

    SleekLookAndFeel();
    ~SleekLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // The parsed refresh icon, the master of the refresh button's recoloured images.
    std::unique_ptr<juce::Drawable> refreshIcon;

private:
    static void drawCaptureIcon (juce::Graphics&, juce::Button&, bool highlighted);
    static void drawControlOutline (juce::Graphics&, juce::Rectangle<int>, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SleekLookAndFeel)
};
