// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Toolbar.h"
#include "Resources.h"
#include "SleekLookAndFeel.h"
#include "WaveformEnvelope.h"
#include "ViewWindow.h"
#include "WindowLayout.h"
#include "engine/Settings.h"

namespace quillomat
{

// Each control forwards to its callback only if that callback has been set, so presses before the
// owner assigns one do nothing, and a callback can be replaced at any time.
Toolbar::Toolbar()
{
    setComponentID ("toolbar");
    // The toolbar itself takes no clicks but its child controls do, which is what lets a press
    // between controls reach whatever lies behind the toolbar.
    setInterceptsMouseClicks (false, true);

    freezeButton.setComponentID ("freeze");
    freezeButton.setButtonText ("Freeze");
    freezeButton.setClickingTogglesState (true);
    // With clicking toggling state, the toggle has already flipped when onClick runs, so
    // getToggleState() passes the new state.
    freezeButton.onClick = [this]
    {
        if (onFreezeClicked)
            onFreezeClicked (freezeButton.getToggleState());
    };
    addAndMakeVisible (freezeButton);

    // One row per channel-mode button: the button, its component ID, its label and the mode it
    // picks.
    const std::tuple<juce::TextButton*, const char*, const char*, ChannelMode> modes[] = {
        { &midButton, "mid", "M", ChannelMode::mid },
        { &sideButton, "side", "S", ChannelMode::side },
        { &stereoButton, "stereo", "L+R", ChannelMode::stereo },
    };

    // Each row is copied, but the first element is a pointer, so the settings below reach the
    // member buttons themselves.
    for (auto [button, id, text, mode] : modes)
    {
        button->setComponentID (id);
        button->setButtonText (text);
        button->setClickingTogglesState (true);
        // Sharing one radio group means switching one mode button on switches the other two off.
        button->setRadioGroupId (SleekLookAndFeel::channelModeRadioGroup);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        // The mode is captured by value, because the structured bindings do not outlive the loop,
        // while the lambda does.
        button->onClick = [this, chosen = mode]
        {
            if (onChannelModeChosen)
                onChannelModeChosen (chosen);
        };
        addAndMakeVisible (*button);
    }

    // Stereo starts selected, the same as ViewLook's default channelMode; dontSendNotification
    // keeps onChannelModeChosen from firing during construction.
    stereoButton.setToggleState (true, juce::dontSendNotification);

    playbackCaptureButton.setClickingTogglesState (true);
    // The button carries no text, only a tooltip, and its ID is a constant shared with
    // SleekLookAndFeel.
    playbackCaptureButton.setComponentID (SleekLookAndFeel::playbackCaptureId);
    playbackCaptureButton.setButtonText ({});
    playbackCaptureButton.setTooltip ("Playback Capture");
    playbackCaptureButton.onClick = [this]
    {
        if (onCaptureClicked)
            onCaptureClicked (playbackCaptureButton.getToggleState());
    };
    addAndMakeVisible (playbackCaptureButton);

    zoomSlider.setComponentID ("zoom");
    // The step matches ViewWindow::zoomStep, the same step zoomAfterWheel rounds to, so the slider
    // and the wheel land on the same values.
    zoomSlider.setRange (Settings::minZoom, Settings::maxZoom, ViewWindow::zoomStep);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomSlider.onValueChange = [this]
    {
        if (onZoomChanged)
            onZoomChanged ((float) zoomSlider.getValue());
    };
    addAndMakeVisible (zoomSlider);

    ampSlider.setComponentID ("amp");
    ampSlider.setSliderStyle (juce::Slider::LinearVertical);
    ampSlider.setRange (Settings::minAmpScale, Settings::maxAmpScale, 0.01);
    ampSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A double click sets the scale back to 1.0, and that change reaches onAmpScaleChanged through
    // onValueChange like any drag.
    ampSlider.setDoubleClickReturnValue (true, 1.0);
    ampSlider.onValueChange = [this]
    {
        if (onAmpScaleChanged)
            onAmpScaleChanged ((float) ampSlider.getValue());
    };
    addAndMakeVisible (ampSlider);

    refreshButton.setComponentID ("refresh");
    refreshButton.setTooltip ("Refresh");
    refreshButton.onClick = [this]
    {
        if (onRefreshClicked)
            onRefreshClicked();
    };
    addAndMakeVisible (refreshButton);
}

Toolbar::~Toolbar() = default;

// Sets the toggle and the label without firing onFreezeClicked; the label names what the next
// click does, so it reads "Resume" while frozen.
void Toolbar::showFrozen (bool frozen)
{
    freezeButton.setToggleState (frozen, juce::dontSendNotification);
    freezeButton.setButtonText (frozen ? "Resume" : "Freeze");
}

void Toolbar::showCaptureOn (bool on) { playbackCaptureButton.setToggleState (on, juce::dontSendNotification); }
void Toolbar::showZoom (float zoom) { zoomSlider.setValue (zoom, juce::dontSendNotification); }
void Toolbar::showAmpScale (float scale) { ampSlider.setValue (scale, juce::dontSendNotification); }

// Makes three recoloured copies of the one icon; DrawableButton keeps its own copies, so these can
// go when the method returns.
void Toolbar::setRefreshIcon (const juce::Drawable& master)
{
    const auto normal = recolourDrawable (master, juce::Colours::grey.withAlpha (0.9f));
    const auto down = recolourDrawable (master, juce::Colours::lightgrey);
    const auto on = recolourDrawable (master, juce::Colours::white);
    // The order is normal, over, down, disabled, then normal-on; over and disabled are left null.
    refreshButton.setImages (normal.get(), nullptr, down.get(), nullptr, on.get());
}

// Every control's rectangle comes from the one layout::toolbar call over the whole bounds, so
// placement changes belong there.
void Toolbar::resized()
{
    const auto b = layout::toolbar (getLocalBounds());
    freezeButton.setBounds (b.freeze);
    playbackCaptureButton.setBounds (b.capture);
    refreshButton.setBounds (b.refresh);
    midButton.setBounds (b.mid);
    sideButton.setBounds (b.side);
    stereoButton.setBounds (b.stereo);
    zoomSlider.setBounds (b.zoom);
    ampSlider.setBounds (b.amp);
}

} // namespace quillomat
