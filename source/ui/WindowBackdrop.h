// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillomat
{

// What lies under everything else in the window and does not move: the background with the
// waveform's panel, and the logo, which shows once there is a ring to show. It spans the whole
// window and takes presses only where the logo is, which open the preferences.
class WindowBackdrop : public juce::Component
{
public:
    WindowBackdrop();
    ~WindowBackdrop() override;

    std::function<void()> onLogoPressed;

    // The area an opaque part of the window covers, in the backdrop's coordinates (empty when
    // none does), asked at each paint: the backdrop is not drawn under it.
    std::function<juce::Rectangle<int>()> coveredArea;

    void showLogo (bool);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Image background; // at the screen's pixel density
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> logoBounds;
    bool logoShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowBackdrop)
};

} // namespace quillomat
