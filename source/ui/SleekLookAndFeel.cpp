// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "SleekLookAndFeel.h"
#include "Fonts.h"

using quillomat::plainFont;

// Colours of the framework's scheme on the dark window: white text and ticks, grey slider parts,
// dark popup menus and combo boxes; drawComboBox reads the arrow's white back.
SleekLookAndFeel::SleekLookAndFeel()
{
    // Both button fills are transparent, in line with drawButtonBackground, which never fills.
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

namespace
{
// The same grey as the scheme's slider track and combo outline; drawControlOutline brightens it
// under the pointer.
const juce::Colour outlineGrey { 0xff555555 };
// Width cut from the left of the takes folder's button for the glyph; the path text gets the rest.
constexpr int folderGlyphWidth = 22;

// A folder's outline, its tab up and to the left.
void drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A 14 by 10 body, centred and moved down a pixel, with a 5-pixel tab on the top edge that
    // steps down 1.5 pixels to the rest of the top; in a 22 by 24 area the body starts at (4, 8).
    const auto body = area.withSizeKeepingCentre (14.0f, 10.0f).translated (0.0f, 1.0f);
    juce::Path folder;
    folder.startNewSubPath (body.getX(), body.getY());
    folder.lineTo (body.getX() + 5.0f, body.getY());
    folder.lineTo (body.getX() + 6.5f, body.getY() + 1.5f);
    folder.lineTo (body.getRight(), body.getY() + 1.5f);
    folder.lineTo (body.getRight(), body.getBottom());
    folder.lineTo (body.getX(), body.getBottom());
    folder.closeSubPath();
    g.strokePath (folder, juce::PathStrokeType (1.2f));
}
} // namespace

// A thin outline, brighter under the pointer: a control that stays flat.
void SleekLookAndFeel::drawControlOutline (juce::Graphics& g, juce::Rectangle<int> area, bool highlighted)
{
    g.setColour (highlighted ? outlineGrey.brighter (0.4f) : outlineGrey);
    // Inset half a pixel so the one-pixel stroke falls inside the bounds instead of half outside
    // them.
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 4.0f, 1.0f);
}

void SleekLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool)
{
    // Other buttons have no visible background: their text or icon shows their state.
    if (button.getComponentID() == takesFolderId)
        drawControlOutline (g, button.getLocalBounds(), highlighted);
}

void SleekLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // The capture button may be a TextButton or a ToggleButton: both end in drawCaptureIcon, and
    // no text is drawn for it.
    if (button.getComponentID() == playbackCaptureId)
    {
        drawCaptureIcon (g, button, highlighted);
        return;
    }

    if (button.getComponentID() == takesFolderId)
    {
        // The folder glyph, then the folder's path from its start (its end cut short if need be).
        auto area = button.getLocalBounds();
        g.setColour (juce::Colours::white.withAlpha (highlighted ? 1.0f : 0.85f));
        drawFolderGlyph (g, area.removeFromLeft (folderGlyphWidth).toFloat());
        g.setFont (plainFont (13.0f));
        // Trimmed on the right to keep off the outline; with ellipsis on, a path too long loses
        // its end.
        g.drawText (button.getButtonText(), area.withTrimmedRight (6), juce::Justification::centredLeft, true);
        return;
    }

    auto colour = juce::Colours::white;

    // Only the chosen button of the channel-mode group turns orange; the disabled check comes
    // after, so grey wins over orange.
    if (button.getRadioGroupId() == channelModeRadioGroup && button.getToggleState())
        colour = juce::Colour (selectionOrange);

    if (! button.isEnabled())
        colour = juce::Colours::grey;

    g.setColour (colour);
    // Text half the button's height, e.g. 14 for a 28-pixel button, on one line.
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
    // The largest square inside a 6-pixel margin, centred; jmax keeps a button under 12 pixels
    // from giving a negative side. For 40 by 30: area 28 by 18, side 18, at (11, 6).
    const auto area = button.getLocalBounds().toFloat().reduced (6.0f);
    const float w = juce::jmax (0.0f, area.getWidth());
    const float h = juce::jmax (0.0f, area.getHeight());
    const float side = juce::jmin (w, h);
    const float left = area.getX() + (w - side) / 2.0f;
    const float top = area.getY() + (h - side) / 2.0f;

    // On wins over highlight, so a running capture stays red under the pointer.
    if (button.getToggleState())
        g.setColour (juce::Colour (captureRed));
    else if (highlighted)
        g.setColour (juce::Colours::lightgrey);
    else
        g.setColour (juce::Colours::grey.withAlpha (0.9f));

    // Arms are 28% of the side, about 5 for side 18; corners sit 2 pixels in so the 2-pixel
    // round-capped stroke stays within the square.
    const float corner = 0.28f * side;
    const float x0 = left + 2.0f, y0 = top + 2.0f, x1 = left + side - 2.0f, y1 = top + side - 2.0f;

    juce::Path brackets;
    auto addBracket = [&brackets] (float cornerX, float cornerY, float armX, float armY)
    {
        // One open subpath per bracket: along the horizontal arm to the corner, then out along the
        // vertical one; arms point inward, so right and bottom corners subtract.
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
    // Separators draw nothing and read as gaps; ticks, submenu arrows, shortcuts and icons are not
    // drawn either.
    if (isSeparator)
        return;

    g.setFont (plainFont (12.0f));

    // No highlight background is painted: a highlighted item shows only as white text; others use
    // their own colour when given, else grey.
    if (isHighlighted)
        g.setColour (juce::Colours::white);
    else
        g.setColour (textColour != nullptr ? *textColour : juce::Colours::grey);

    // 8 pixels in on the left, 2 on the right, 1 at top and bottom; jmax keeps tiny items from
    // negative sizes. Long text is clipped, not ellipsed.
    const juce::Rectangle<int> textArea (area.getX() + 8, area.getY() + 1,
                                         juce::jmax (0, area.getWidth() - 10), juce::jmax (0, area.getHeight() - 2));
    g.drawText (text, textArea, juce::Justification::centredLeft, false);
}

juce::Font SleekLookAndFeel::getPopupMenuFont() { return plainFont (13.0f); }

int SleekLookAndFeel::getPopupMenuBorderSize() { return 4; }

void SleekLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The body is not filled; the outline brightens while the pointer is over the box or any child
    // of it.
    drawControlOutline (g, box.getLocalBounds(), box.isMouseOver (true));

    // The arrow: a small chevron pointing down, in the box's button area.
    const auto arrowArea = juce::Rectangle<int> (buttonX, buttonY, buttonW, buttonH).toFloat().withSizeKeepingCentre (8.0f, 4.0f);
    juce::Path arrow;
    arrow.startNewSubPath (arrowArea.getX(), arrowArea.getY());
    arrow.lineTo (arrowArea.getCentreX(), arrowArea.getBottom());
    arrow.lineTo (arrowArea.getRight(), arrowArea.getY());
    // The chevron dims to 0.35 alpha when the box is disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.85f : 0.35f));
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font SleekLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainFont (14.0f); }
