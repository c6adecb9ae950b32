// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillomat::host
{

juce::Image grabScreen (juce::Rectangle<int> area)
{
    // Each call opens its own connection to the display that DISPLAY names, and closes it before
    // returning.
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image picture;

    // Reads the root window, so the area is in screen coordinates and shows whatever covers it;
    // when the read fails, the image stays invalid.
    if (XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                  (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (shot, x, y) | 0xff000000u));

        XDestroyImage (shot);
    }

    XCloseDisplay (display);
    return picture;
}

bool isViewable (void* nativeWindow)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    // The handle carries the X window id; a failed attribute query returns 0 and counts as not
    // viewable.
    const bool viewable = XGetWindowAttributes (display, (Window) (juce::pointer_sized_uint) nativeWindow, &attributes) != 0
                          && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}

} // namespace quillomat::host
