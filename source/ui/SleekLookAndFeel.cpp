// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "SleekLookAndFeel.h"
#include "Fonts.h"

using quillomat::plainFont;

SleekLookAndFeel::SleekLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffbbbbbb));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff555555));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff222222));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff222222));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff555555));
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
}

SleekLookAndFeel::~SleekLookAndFeel() = default;

void SleekLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
    // No button has a visible background: its text or icon shows its state.
}

void SleekLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    if (button.getComponentID() == playbackCaptureId)
    {
        drawCaptureIcon (g, button, highlighted);
        return;
    }

    auto colour = juce::Colours::white;

    if (button.getRadioGroupId() == channelModeRadioGroup && button.getToggleState())
        colour = juce::Colour (selectionOrange);

    if (! button.isEnabled())
        colour = juce::Colours::grey;

    g.setColour (colour);
    g.setFont (plainFont ((float) button.getHeight() * 0.5f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void SleekLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    if (button.getComponentID() == playbackCaptureId)
        drawCaptureIcon (g, button, highlighted);
    else
        juce::LookAndFeel_V4::drawToggleButton (g, button, highlighted, down);
}

// Four corner brackets, like a camera's viewfinder: red while capture is on.
void SleekLookAndFeel::drawCaptureIcon (juce::Graphics& g, juce::Button& button, bool highlighted)
{
    const auto area = button.getLocalBounds().toFloat().reduced (6.0f);
    const float w = juce::jmax (0.0f, area.getWidth());
    const float h = juce::jmax (0.0f, area.getHeight());
    const float side = juce::jmin (w, h);
    const float left = area.getX() + (w - side) / 2.0f;
    const float top = area.getY() + (h - side) / 2.0f;

    if (button.getToggleState())
        g.setColour (juce::Colour (captureRed));
    else if (highlighted)
        g.setColour (juce::Colours::lightgrey);
    else
        g.setColour (juce::Colours::grey.withAlpha (0.9f));

    const float corner = 0.28f * side;
    const float x0 = left + 2.0f, y0 = top + 2.0f, x1 = left + side - 2.0f, y1 = top + side - 2.0f;

    juce::Path brackets;
    auto addBracket = [&brackets] (float cornerX, float cornerY, float armX, float armY)
    {
        brackets.startNewSubPath (armX, cornerY);
        brackets.lineTo (cornerX, cornerY);
        brackets.lineTo (cornerX, armY);
    };

    addBracket (x0, y0, x0 + corner, y0 + corner);
    addBracket (x1, y0, x1 - corner, y0 + corner);
    addBracket (x0, y1, x0 + corner, y1 - corner);
    addBracket (x1, y1, x1 - corner, y1 - corner);

    g.strokePath (brackets, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SleekLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                          bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                          const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
        return;

    g.setFont (plainFont (12.0f));

    if (isHighlighted)
        g.setColour (juce::Colours::white);
    else
        g.setColour (textColour != nullptr ? *textColour : juce::Colours::grey);

    const juce::Rectangle<int> textArea (area.getX() + 8, area.getY() + 1,
                                         juce::jmax (0, area.getWidth() - 10), juce::jmax (0, area.getHeight() - 2));
    g.drawText (text, textArea, juce::Justification::centredLeft, false);
}

juce::Font SleekLookAndFeel::getPopupMenuFont() { return plainFont (13.0f); }

int SleekLookAndFeel::getPopupMenuBorderSize() { return 4; }

void SleekLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only the box's label shows; the box itself stays invisible.
    g.setColour (juce::Colours::transparentBlack);
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), 4.0f);
}

juce::Font SleekLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainFont (14.0f); }
