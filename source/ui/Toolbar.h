// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "WaveformEnvelope.h"

#include <functional>

namespace quillomat
{

// The window's controls: Freeze, Playback Capture, Refresh, the channel modes and the zoom
// along the bottom, and the amplitude slider in a column at the right. It spans the whole
// window but takes presses only on its controls, so a press between them (or on the logo in
// what the toolbar leaves) falls through to the window. It reports what the user does through
// its callbacks and shows what it is told.
class Toolbar : public juce::Component
{
public:
    Toolbar();
    ~Toolbar() override;

    std::function<void (bool)> onFreezeClicked;    // the new state: frozen or not
    std::function<void (bool)> onCaptureClicked;   // Playback Capture on or off
    std::function<void()> onRefreshClicked;
    std::function<void (ChannelMode)> onChannelModeChosen;
    std::function<void (float)> onZoomChanged;
    std::function<void (float)> onAmpScaleChanged;

    // What the controls show; none of these calls back.
    void showFrozen (bool);
    void showCaptureOn (bool);
    void showZoom (float);
    void showAmpScale (float);

    // The refresh button's images: the icon in grey, light grey while pressed, white when on.
    void setRefreshIcon (const juce::Drawable&);

    void resized() override;

private:
    juce::TextButton freezeButton;
    juce::TextButton playbackCaptureButton;
    juce::DrawableButton refreshButton { "Refresh", juce::DrawableButton::ImageFitted };
    juce::TextButton midButton, sideButton, stereoButton;
    juce::Slider zoomSlider;
    juce::Slider ampSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toolbar)
};

} // namespace quillomat
