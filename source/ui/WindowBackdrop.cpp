// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "WindowBackdrop.h"
#include "Backdrop.h"
#include "BinaryData.h"
#include "WindowLayout.h"

namespace quillomat
{

WindowBackdrop::WindowBackdrop()
{
    setComponentID ("backdrop");
    logo = juce::Drawable::createFromImageData (BinaryData::quillomatlogo_svg, (size_t) BinaryData::quillomatlogo_svgSize);
}

WindowBackdrop::~WindowBackdrop() = default;

void WindowBackdrop::resized()
{
    logoBounds = layout::toolbar (getLocalBounds()).logo;
}

bool WindowBackdrop::hitTest (int x, int y)
{
    return logoBounds.contains (x, y);
}

void WindowBackdrop::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu() && onLogoPressed)
        onLogoPressed();
}

void WindowBackdrop::showLogo (bool shouldShow)
{
    if (shouldShow != logoShown)
    {
        logoShown = shouldShow;
        repaint (logoBounds);
    }
}

// The background changes only with the size, and filling it costs more than copying it: it is
// drawn once into an image at the screen's pixel density, and copied only where nothing opaque
// covers it.
void WindowBackdrop::paint (juce::Graphics& g)
{
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = juce::roundToInt ((float) getWidth() * scale);
    const int height = juce::roundToInt ((float) getHeight() * scale);

    if (width <= 0 || height <= 0)
        return;

    if (background.getWidth() != width || background.getHeight() != height)
    {
        background = juce::Image (juce::Image::RGB, width, height, false);
        drawBackgroundImage (background, getLocalBounds(), scale);
    }

    {
        const juce::Graphics::ScopedSaveState state (g);

        if (coveredArea)
            g.excludeClipRegion (coveredArea());

        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));
    }

    if (logoShown && logo != nullptr && ! logoBounds.isEmpty() && g.clipRegionIntersects (logoBounds))
        logo->drawWithin (g, logoBounds.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

} // namespace quillomat
