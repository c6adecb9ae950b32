// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window painted into an image, probed where the picture must differ. At the default
// 900 x 420 the waveform is drawn over x 4..895 and y 4..333, centred on y = 169.

#include "EditorSupport.h"

#include <cmath>

using namespace quillomat::test;

namespace
{
constexpr int centreX = 450, centreY = 169, plotTop = 4, plotHeight = 330;

// The y where an envelope of this amplitude reaches above the centre line.
int topOfAmplitude (float a) { return (int) std::lround (centreY - 0.5f * a * plotHeight); }

// The blue of the waveform colour shows in a pixel over what the same spot shows without it.
bool tintedBlue (juce::Colour pixel, juce::Colour without)
{
    const int blue = pixel.getBlue() - without.getBlue();
    const int red = pixel.getRed() - without.getRed();
    return blue >= 12 && blue > red;
}

int cyanPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image.getClippedImage (area), isLogoCyan);
}

SampleFunction alternating (float amplitude)
{
    return [amplitude] (int, int i) { return (i % 2 == 0) ? amplitude : -amplitude; };
}

class Rendering : public EditorTest
{
protected:
    // A window at zoom z that has recorded numSamples of f at 48 kHz.
    juce::Image render (const SampleFunction& f, int numSamples, float zoom)
    {
        prepare (48000.0);
        processor->getEngine().getSettings().setZoomFactor (zoom);
        open();
        feedWhileTicking (numSamples, f);
        return paintComponent (*editor);
    }

    // The same window with the envelope flat, on a fresh processor: the backdrop it draws over.
    juce::Image renderSilenceLike (int numSamples, float zoom)
    {
        const auto image = render (constant (0.0f), numSamples, zoom);
        restart();
        return image;
    }
};

TEST_F (Rendering, BeforeAnyRingOnlyTheBackgroundAndTheBackdropShow)
{
    open();
    const auto image = paintComponent (*editor);

    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff0d141c));

    // Halfway down the backdrop its gradient is at RGBA (26, 30, 36, 240) over the background.
    const auto middle = image.getPixelAt (centreX, centreY);
    EXPECT_NEAR (middle.getRed(), 25, 2);
    EXPECT_NEAR (middle.getGreen(), 29, 2);
    EXPECT_NEAR (middle.getBlue(), 35, 2);

    EXPECT_EQ (cyanPixelsIn (image, quillomat::layout::toolbar (editor->getLocalBounds()).logo), 0); // no logo
    EXPECT_LT (brightestIn (image, { centreX - 100, centreY - 10, 200, 40 }), 60.0f); // no waiting text
}

TEST_F (Rendering, AnEmptyRingShowsTheWaitingScreen)
{
    prepare (48000.0);
    open();
    tick();
    const auto image = paintComponent (*editor);

    EXPECT_GT (brightestIn (image, { centreX - 100, centreY - 10, 200, 20 }), 150.0f);    // "Waiting for audio..."
    EXPECT_GT (brightestIn (image, { centreX - 150, centreY + 18, 300, 20 }), 60.0f);     // the hint below it
    EXPECT_GT (cyanPixelsIn (image, quillomat::layout::toolbar (editor->getLocalBounds()).logo), 20);
    EXPECT_FALSE (tintedBlue (image.getPixelAt (centreX - 300, centreY), juce::Colour (0xff191d23)));
}

// Known signals: the envelope reaches the height its column amplitude gives, and no further.
TEST_F (Rendering, TheEnvelopeReachesTheHeightOfAKnownSignal)
{
    struct Case
    {
        const char* name;
        SampleFunction signal;
        int samples;
        float zoom;
        float amplitude;
    };

    const Case cases[] = {
        { "full-scale square wave, 101 samples a column", alternating (1.0f), 100'000, 64.0f, 1.0f },
        { "sine, 202 samples a column: its RMS", sine (1.0f, 100.0f), 200'000, 32.0f, 0.70710677f },
        { "constant 0.5 in a ring still filling", constant (0.5f), 200'000, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        const auto flat = renderSilenceLike (c.samples, c.zoom);
        const auto image = render (c.signal, c.samples, c.zoom);
        restart();

        const int top = topOfAmplitude (c.amplitude);
        const int inside = std::max (top + 6, plotTop + 4);

        for (int x : { 100, centreX, 800 })
        {
            EXPECT_TRUE (tintedBlue (image.getPixelAt (x, inside), flat.getPixelAt (x, inside))) << c.name << " x " << x;
            EXPECT_TRUE (tintedBlue (image.getPixelAt (x, 2 * centreY - inside), flat.getPixelAt (x, 2 * centreY - inside)))
                << c.name << " x " << x << " (lower half)";

            if (top - 8 > plotTop)
            {
                EXPECT_FALSE (tintedBlue (image.getPixelAt (x, top - 8), flat.getPixelAt (x, top - 8))) << c.name << " x " << x;
            }
        }
    }
}

TEST_F (Rendering, SilenceDrawsAFlatLineOnTheCentre)
{
    const auto image = render (constant (0.0f), 100'000, 64.0f);
    const auto backdropAtCentre = juce::Colour (0xff191d23);

    EXPECT_TRUE (tintedBlue (image.getPixelAt (centreX, centreY), backdropAtCentre));
    EXPECT_FALSE (tintedBlue (image.getPixelAt (centreX, centreY - 8), backdropAtCentre));
    EXPECT_FALSE (tintedBlue (image.getPixelAt (centreX, centreY + 8), backdropAtCentre));
}

TEST_F (Rendering, TheAmplitudeScaleStretchesTheEnvelopeToThePlotEdges)
{
    const auto flat = renderSilenceLike (100'000, 64.0f);
    processor->getEngine().getSettings().setAmpScale (4.0f);
    const auto image = render (constant (0.5f), 100'000, 64.0f);

    EXPECT_TRUE (tintedBlue (image.getPixelAt (centreX, plotTop + 3), flat.getPixelAt (centreX, plotTop + 3)));
    EXPECT_TRUE (tintedBlue (image.getPixelAt (centreX, plotTop + plotHeight - 4), flat.getPixelAt (centreX, plotTop + plotHeight - 4)));
}

TEST_F (Rendering, MidAndSideModesGlowWhereTheirBandsLie)
{
    const auto plain = render (constant (0.0f), 100'000, 64.0f);

    click (button ("mid"));
    const auto mid = paintComponent (*editor);
    const auto nearCentre = juce::Point<int> (centreX, centreY - 40);
    EXPECT_GT (mid.getPixelAt (nearCentre.x, nearCentre.y).getRed(), plain.getPixelAt (nearCentre.x, nearCentre.y).getRed() + 10);
    EXPECT_EQ (mid.getPixelAt (centreX, plotTop + 4), plain.getPixelAt (centreX, plotTop + 4)); // not at the edges

    click (button ("side"));
    const auto side = paintComponent (*editor);
    const auto nearTop = juce::Point<int> (centreX, plotTop + 4);
    const auto nearBottom = juce::Point<int> (centreX, plotTop + plotHeight - 4);
    EXPECT_GT (side.getPixelAt (nearTop.x, nearTop.y).getGreen(), plain.getPixelAt (nearTop.x, nearTop.y).getGreen() + 10);
    EXPECT_GT (side.getPixelAt (nearBottom.x, nearBottom.y).getGreen(), plain.getPixelAt (nearBottom.x, nearBottom.y).getGreen() + 10);
    EXPECT_EQ (side.getPixelAt (nearCentre.x, nearCentre.y), plain.getPixelAt (nearCentre.x, nearCentre.y));
}

TEST_F (Rendering, TheGridDrawsSixteenCellsInsideTheBackdrop)
{
    const auto plain = render (constant (0.0f), 100'000, 64.0f);
    editor->showPreferences();
    click (control<juce::ToggleButton> ("grid"));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    const auto grid = paintComponent (*editor);

    // Lines at 4 + trunc(k / 16 * 892): k = 1 at x 59, k = 8 at x 450.
    for (int x : { 59, 450, 840 })
    {
        EXPECT_GT (brightness (grid.getPixelAt (x, 100)), brightness (plain.getPixelAt (x, 100)) + 20.0f) << x;
        EXPECT_EQ (grid.getPixelAt (x + 3, 100), plain.getPixelAt (x + 3, 100)) << x;
    }

    EXPECT_EQ (grid.getPixelAt (450, 7), plain.getPixelAt (450, 7)); // clipped to inside the backdrop
}

TEST_F (Rendering, TheFreezeFlashFadesWithinTwelveTicks)
{
    const auto live = render (constant (0.0f), 100'000, 64.0f);
    editor->getViewHold().holdByUser();
    const auto flash = paintComponent (*editor);
    tick (12);
    const auto after = paintComponent (*editor);

    const auto spot = juce::Point<int> (centreX, 280);
    EXPECT_GT (flash.getPixelAt (spot.x, spot.y).getRed(), live.getPixelAt (spot.x, spot.y).getRed() + 10);
    EXPECT_EQ (after.getPixelAt (spot.x, spot.y), live.getPixelAt (spot.x, spot.y));
}

TEST_F (Rendering, ThePreferencesPanelDimsTheWindowAndShowsItsTexts)
{
    const auto closed = render (constant (0.0f), 100'000, 64.0f);
    editor->showPreferences();
    const auto open = paintComponent (*editor);

    // Outside the panel the window is dimmed to half.
    EXPECT_NEAR (open.getPixelAt (20, 20).getBlue(), closed.getPixelAt (20, 20).getBlue() / 2, 2);

    // The panel box (150, 70, 600, 280) in near-black, its title in white.
    const auto box = open.getPixelAt (700, 300);
    EXPECT_NEAR (box.getRed(), 20, 3);
    EXPECT_NEAR (box.getBlue(), 20, 3);
    EXPECT_GT (brightestIn (open, { 170, 90, 120, 22 }), 200.0f);  // "Preferences"
    EXPECT_GT (brightestIn (open, { 640, 318, 90, 12 }), 120.0f);  // "Esc to close"
    EXPECT_GT (brightestIn (open, { 170, 318, 150, 12 }), 60.0f);  // the version line
}

TEST_F (Rendering, ACapturedTakeShowsItsSelection)
{
    prepare (48000.0);
    open();
    playHead.playing = true;
    feedWhileTicking (50'000, sine (0.5f, 100.0f));
    playHead.playing = false;
    feed (1, constant (0.0f));
    juce::Thread::sleep (220); // the window's opening size has settled
    tick (20);                 // and the flash has faded
    const auto image = paintComponent (*editor);

    ASSERT_TRUE (view().getSelection().exists);
    const int left = 4 + view().getSelectionLayer().getPixels().getStart();
    EXPECT_GT (brightness (image.getPixelAt (left, 300)), 200.0f); // its white outline
}
}
