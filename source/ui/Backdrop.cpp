// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Backdrop.h"
#include "WaveformGeometry.h"

#include <cmath>
#include <cstring>

namespace quillomat
{

void paintBackground (juce::Graphics& g, juce::Rectangle<int> window)
{
    g.setColour (juce::Colour (0xff0d141c));
    g.fillRect (window);

    const auto panel = geometry::backdrop (geometry::plotArea (window.getWidth(), window.getHeight()));

    // Both gradients run straight down, so each pixel row has one colour across the panel's
    // middle; drawBackgroundImage relies on this to copy a single column.
    juce::ColourGradient fill (juce::Colour::fromRGBA (20, 24, 28, 235), panel.getX(), panel.getY(),
                               juce::Colour::fromRGBA (10, 12, 16, 230), panel.getX(), panel.getBottom(), false);
    fill.addColour (0.5, juce::Colour::fromRGBA (26, 30, 36, 240));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    // The sheen covers the panel's top 18%: 72 points of a 400-point panel.
    const float sheenHeight = std::max (0.0f, 0.18f * panel.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), panel.getX(), panel.getY(),
                                             juce::Colours::white.withAlpha (0.0f), panel.getX(), panel.getY() + sheenHeight, false));
    g.fillRoundedRectangle (panel.withHeight (sheenHeight), 6.0f);
}

void drawBackgroundImage (juce::Image& image, juce::Rectangle<int> window, float scale)
{
    // Clear of the panel's rounded corners and its border's ends.
    constexpr float sideMargin = 32.0f;
    const auto panel = geometry::backdrop (geometry::plotArea (window.getWidth(), window.getHeight()));
    // These are in image pixels, 32 points inside each panel side: a panel from 20 to 820 at scale
    // 2 gives first 104 and end 1576.
    const int first = (int) std::ceil ((panel.getX() + sideMargin) * scale);
    const int end = (int) std::floor ((panel.getRight() - sideMargin) * scale);
    // With no pixel between first and end, the whole image is painted as usual.
    const bool copied = end - first > 1;

    {
        juce::Graphics g (image);

        if (copied)
        {
            // The clip keeps columns up to and including first, and from end on; the columns
            // between are copied from column first.
            juce::RectangleList<int> drawn (image.getBounds().withRight (first + 1));
            drawn.add (image.getBounds().withLeft (end));
            g.reduceClipRegion (drawn);
        }

        // The clip was set before the scale, so it stays in image pixels.
        g.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (g, window);
    }

    // The Graphics closed at the end of the block above, before the pixels are written directly.
    if (copied)
        fillRowsFromColumn (image, first, image, { first + 1, 0, end - first - 1, image.getHeight() });
}

void fillRowsFromColumn (const juce::Image& source, int x, juce::Image& image, juce::Rectangle<int> area)
{
    // Rows that source lacks are dropped from the area.
    area = area.getIntersection (image.getBounds().withHeight (std::min (image.getHeight(), source.getHeight())));

    if (area.isEmpty() || x < 0 || x >= source.getWidth() || source.getFormat() != image.getFormat())
        return;

    const juce::Image::BitmapData column (source, x, 0, 1, source.getHeight());
    const juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
    const auto pixelBytes = (size_t) pixels.pixelStride, rowBytes = (size_t) area.getWidth() * pixelBytes;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* row = pixels.getLinePointer (y);
        // Each row starts with the column's pixel.
        std::memcpy (row, column.getLinePointer (area.getY() + y), pixelBytes);

        // Each copy doubles what the row holds: 1, 2, 4, and so on pixels, so a 1000-pixel row
        // takes ten copies, the last one cut to fit. Each copy reads only bytes already filled, so
        // its source and target never overlap.
        for (size_t filled = pixelBytes; filled < rowBytes; filled *= 2)
            std::memcpy (row + filled, row, std::min (filled, rowBytes - filled));
    }
}

} // namespace quillomat
