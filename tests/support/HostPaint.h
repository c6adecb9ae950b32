// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Painting a window as a host's window does: only the areas the window asked to have painted
// again, into a frame that keeps everything else from before.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace quillomat::support
{

// Collects the areas a window asks to have painted again (it must be visible to ask).
class DirtyArea : public juce::CachedComponentImage
{
public:
    explicit DirtyArea (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { area = component.getLocalBounds(); return true; }
    bool invalidate (const juce::Rectangle<int>& r) override { area.add (r); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> take() { return std::exchange (area, {}); }

private:
    juce::Component& component;
    juce::RectangleList<int> area;
};

// A window's frame, painted where the window asked.
class HostFrame
{
public:
    explicit HostFrame (juce::Component& w)
        : window (w), frame (juce::Image::ARGB, w.getWidth(), w.getHeight(), true)
    {
        window.setVisible (true);
        window.setCachedComponentImage (dirty = new DirtyArea (window));
        dirty->invalidateAll();
    }

    ~HostFrame() { window.setCachedComponentImage (nullptr); }

    // Paints what the window asked for since the last paint: false when it asked for nothing.
    bool paintAsked()
    {
        const auto area = dirty->take();

        if (area.isEmpty())
            return false;

        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        window.paintEntireComponent (g, false);
        return true;
    }

    const juce::Image& getFrame() const noexcept { return frame; }

    HostFrame (const HostFrame&) = delete;
    HostFrame& operator= (const HostFrame&) = delete;

private:
    juce::Component& window;
    juce::Image frame;
    DirtyArea* dirty = nullptr;
};

} // namespace quillomat::support
