// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ui/Resources.h"
#include "ui/SleekLookAndFeel.h"
#include "support/Pixels.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

using quillomat::support::countPixels;

namespace
{
// Identifier-style names the two SVGs are looked up by; getNamedResourceOriginalFilename maps each
// back to its file name with a dot.
const char* const logoName = "quillomatlogo_svg";
const char* const refreshName = "refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg";

// Only the exact identifier finds a resource. The file name, an empty string and a wrongly cased
// name each give nullptr and a size of 0.
TEST (Resources, LookUpByResourceNameOnly)
{
    // Starts at -1 so the test sees that the lookup writes the size, whether it finds the resource
    // or not.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (logoName, size), BinaryData::quillomatlogo_svg);
    EXPECT_EQ (size, BinaryData::quillomatlogo_svgSize);

    const char* wrongNames[] = { "quillomatlogo.svg", "", "QUILLOMATLOGO_SVG" };

    for (const char* name : wrongNames)
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (refreshName), "refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24.svg");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (logoName), "quillomatlogo.svg");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("unknown"), nullptr);

    // Checked before indexing, so the two reads below never go past the list. The logo comes
    // first, then the refresh icon.
    ASSERT_EQ (BinaryData::namedResourceListSize, 2);
    EXPECT_STREQ (BinaryData::namedResourceList[0], logoName);
    EXPECT_STREQ (BinaryData::namedResourceList[1], refreshName);
}

// Both resources must parse with juce::Drawable and fill their view boxes.
TEST (Resources, BothImagesParseAsTheirViewBoxesSay)
{
    const auto logo = juce::Drawable::createFromImageData (BinaryData::quillomatlogo_svg, (size_t) BinaryData::quillomatlogo_svgSize);
    const auto icon = juce::Drawable::createFromImageData (BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg,
                                                           (size_t) BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svgSize);
    ASSERT_NE (logo, nullptr);
    ASSERT_NE (icon, nullptr);

    // The artwork fills most of its 2408 x 439 and 67 x 67 boxes.
    const auto logoBounds = logo->getDrawableBounds();
    // The logo must be wider than 0.8 * 2408 = 1926.4 units and end within its box.
    EXPECT_GT (logoBounds.getWidth(), 0.8f * 2408.0f);
    EXPECT_LE (logoBounds.getRight(), 2408.0f);
    EXPECT_LE (logoBounds.getBottom(), 439.0f);
    // The icon must be wider than 0.5 * 67 = 33.5 units.
    EXPECT_GT (icon->getDrawableBounds().getWidth(), 0.5f * 67.0f);
    EXPECT_LE (icon->getDrawableBounds().getRight(), 67.0f);

    // Zero-terminated, so the SVG text can be read as a string too.
    EXPECT_EQ (BinaryData::quillomatlogo_svg[BinaryData::quillomatlogo_svgSize], 0);
}

// Draws a drawable into an image of the given size on black, fitted and centred.
juce::Image render (const juce::Drawable& drawable, int width, int height)
{
    // Cleared to transparent before the black fill, so every pixel ends up opaque.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

TEST (Resources, TheLogoIsCyanLettersWithAMagentaAccent)
{
    const auto logo = juce::Drawable::createFromImageData (BinaryData::quillomatlogo_svg, (size_t) BinaryData::quillomatlogo_svgSize);
    // 602 x 110 is about a quarter of the logo's 2408 x 439 box (2408 / 4 = 602, 439 / 4 ≈ 110),
    // so the logo fills the image.
    const auto image = render (*logo, 602, 110);

    // The colour bands are loose so that anti-aliased edges still count.
    const int cyan = countPixels (image, [] (juce::Colour c) { return c.getRed() < 90 && c.getGreen() > 200 && c.getBlue() > 200; });
    const int magenta = countPixels (image, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() > 180; });
    // More than 602 * 110 / 10 = 6622 cyan pixels, a tenth of the image. The magenta accent only
    // needs more than 100.
    EXPECT_GT (cyan, 602 * 110 / 10);
    EXPECT_GT (magenta, 100);
}

// recolourDrawable must return a new drawable in the new colour and leave the one it was given as
// it was.
TEST (Resources, RecolouringChangesTheCopyAndNotTheSource)
{
    const auto icon = juce::Drawable::createFromImageData (BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg,
                                                           (size_t) BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svgSize);
    ASSERT_NE (icon, nullptr);
    const auto white = recolourDrawable (*icon, juce::Colours::white);

    // Renders a drawable at the icon's 67 x 67 and counts pixels that are exactly white and
    // exactly the grey 0xffc9c9c9.
    auto colours = [] (const juce::Drawable& d)
    {
        const auto image = render (d, 67, 67);
        return std::pair { countPixels (image, [] (juce::Colour c) { return c == juce::Colours::white; }),
                           countPixels (image, [] (juce::Colour c) { return c == juce::Colour (0xffc9c9c9); }) };
    };

    const auto [whiteInCopy, greyInCopy] = colours (*white);
    const auto [whiteInSource, greyInSource] = colours (*icon);
    // The copy has no grey left and the source has no white, so the recolouring reached every fill
    // of the copy and none of the source.
    EXPECT_GT (whiteInCopy, 200);
    EXPECT_EQ (greyInCopy, 0);
    EXPECT_EQ (whiteInSource, 0);
    EXPECT_GT (greyInSource, 200);

    // Something that is not a group comes back as a plain copy.
    juce::DrawablePath path;
    // Even an empty path, which is not a group, gives a non-null copy.
    EXPECT_NE (recolourDrawable (path, juce::Colours::red), nullptr);
}

//==============================================================================
class Look : public ::testing::Test
{
protected:
    // Components added to parent take their look-and-feel from it, so each painted component uses
    // SleekLookAndFeel without setting it itself.
    void SetUp() override { parent.setLookAndFeel (&look); }
    // Cleared so that parent holds no pointer to look once the test ends.
    void TearDown() override { parent.setLookAndFeel (nullptr); }

    // Paints a component alone into an image on a dark background.
    juce::Image paint (juce::Component& c)
    {
        // parent takes the component's size first; the component is then moved to parent's origin
        // so that it fills parent exactly.
        parent.setBounds (c.getBounds());
        parent.addAndMakeVisible (c);
        c.setTopLeftPosition (0, 0);
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff101010));
        c.paintEntireComponent (g, true);
        // Detached so that parent holds no child between calls.
        parent.removeChildComponent (&c);
        return image;
    }

    SleekLookAndFeel look;
    juce::Component parent;
};

TEST_F (Look, ButtonsHaveNoBackgroundWhateverTheirColour)
{
    juce::TextButton button;
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setSize (80, 30);
    const auto image = paint (button);
    // The backdrop's red is 0x10 = 16, so any red above 100 could only come from a drawn
    // background.
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getRed() > 100; }), 0);
}

TEST_F (Look, ChannelButtonsShowTheSelectedOneInOrange)
{
    // Text is anti-aliased, so pixels are matched by their hue and brightness.
    auto isOrange = [] (juce::Colour p) { return p.getRed() > 150 && p.getGreen() > 70 && p.getGreen() < p.getRed() - 40 && p.getBlue() < 80; };
    auto isWhite = [] (juce::Colour p) { return p.getRed() > 200 && p.getGreen() > 200 && p.getBlue() > 200; };
    // Grey means equal channels strictly between 80 and 140.
    auto isGrey = [] (juce::Colour p) { return p.getRed() > 80 && p.getRed() < 140 && p.getRed() == p.getGreen() && p.getGreen() == p.getBlue(); };

    // One button state: on, enabled, and the test its text pixels must pass.
    struct Case
    {
        bool on, enabled;
        std::function<bool (juce::Colour)> text;
    };

    // Selected and enabled gives orange, not selected gives white, and selected but disabled gives
    // grey.
    const Case cases[] = {
        { true, true, isOrange },
        { false, true, isWhite },
        { true, false, isGrey },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("M");
        // This radio group id is what marks the button as a channel button for the look.
        button.setRadioGroupId (SleekLookAndFeel::channelModeRadioGroup);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setSize (30, 30);
        const auto image = paint (button);

        // At least six text pixels in the expected colour. The message prints the two flags as
        // digits, such as "10".
        EXPECT_GT (countPixels (image, c.text), 5) << c.on << c.enabled;
        // Orange shows up only when the button is both on and enabled, so white and grey buttons
        // must have none.
        EXPECT_EQ (countPixels (image, isOrange) > 0, c.on && c.enabled) << c.on << c.enabled;
    }
}

// The capture button is known to the look by its component ID, and its icon's colour follows the
// toggle state.
TEST_F (Look, TheCaptureButtonIsAViewfinderRedWhileOn)
{
    // Each case is on, highlighted, and the colour expected at the bracket's corner. On is red
    // whether highlighted or not; off is light grey even when highlighted.
    const std::tuple<bool, bool, juce::Colour> cases[] = {
        { true, false, juce::Colour (SleekLookAndFeel::captureRed) },
        { true, true, juce::Colour (SleekLookAndFeel::captureRed) },
        { false, true, juce::Colours::lightgrey },
    };

    for (const auto& [on, highlighted, colour] : cases)
    {
        juce::TextButton button;
        button.setComponentID (SleekLookAndFeel::playbackCaptureId);
        button.setToggleState (on, juce::dontSendNotification);
        button.setSize (30, 30);

        // The text is drawn straight onto a transparent image, so an empty pixel reads alpha 0.
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        look.drawButtonText (g, button, highlighted, false);

        // The top-left bracket's corner is at (8, 8); the middle of the icon stays empty.
        EXPECT_EQ (image.getPixelAt (8, 8).withAlpha (1.0f), colour.withAlpha (1.0f)) << on << highlighted;
        // The icon's centre, (15, 15), stays transparent.
        EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0) << on << highlighted;
    }
}

// Menu items draw only their text: no separator line, highlight, tick or submenu arrow.
TEST_F (Look, PopupItemsAreTextOnly)
{
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // With the separator flag set, and every other flag set too, nothing at all is drawn.
    look.drawPopupMenuItem (g, image.getBounds(), true, true, true, true, true, "Separator", {}, nullptr, nullptr);
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    // The text in white: JUCE 8 smooths glyph edges more than JUCE 7, so few pixels of a 13 px
    // text are pure white there; the probe counts the near-white, mostly opaque ones.
    look.drawPopupMenuItem (g, image.getBounds(), false, false, true, true, true, "Clear", {}, nullptr, nullptr);
    // An item that is not active, with the highlighted, ticked and submenu flags set, still draws
    // its text in near-white.
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getSaturation() < 0.1f && c.getBrightness() > 0.8f; }), 5);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 4);
    // 13 px, the text height the probe above is set for.
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), 13.0f);
}
}
