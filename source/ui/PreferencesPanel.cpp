// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PreferencesPanel.h"
#include "Fonts.h"
#include "SleekLookAndFeel.h"
#include "ToastCard.h"
#include "WindowLayout.h"
#include "engine/Settings.h"

namespace quillomat
{

// The panel starts hidden; every child below is added visible, so they show as soon as the panel
// does.
PreferencesPanel::PreferencesPanel()
{
    setComponentID ("preferences");

    gridToggle.setComponentID ("grid");
    gridToggle.setButtonText ("Grid");
    // With clicks toggling the state, onClick reads the state the toggle already shows, so the
    // callback gets the new value.
    gridToggle.setClickingTogglesState (true);
    gridToggle.onClick = [this]
    {
        if (onGridChanged)
            onGridChanged (gridToggle.getToggleState());
    };
    addAndMakeVisible (gridToggle);

    // The three labels are styled alike; each tuple gives the label, its component ID and its
    // text, taken apart by the structured binding.
    for (auto [label, id, text] : { std::tuple { &hueLabel, "hueLabel", "Color Hue" },
                                    std::tuple { &bufferLengthLabel, "bufferLengthLabel", "Buffer length" },
                                    std::tuple { &takesLabel, "takesLabel", "Takes" } })
    {
        label->setComponentID (id);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (plainFont (14.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::grey);
        addAndMakeVisible (*label);
    }

    hueSlider.setComponentID ("hue");
    // The range is the settings' hue limits in steps of 0.001; with no text box, the hue is shown
    // only by the thumb's place.
    hueSlider.setRange (Settings::minHue, Settings::maxHue, 0.001);
    hueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    hueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    hueSlider.onValueChange = [this]
    {
        if (onHueChanged)
            onHueChanged ((float) hueSlider.getValue());
    };
    addAndMakeVisible (hueSlider);

    bufferLengthBox.setComponentID ("bufferLength");
    // Item IDs start at 1 because a combo box uses 0 for no selection; the chosen ID is turned
    // into seconds by bufferSecondsForItem, and showBufferLength goes the other way through
    // bufferLengthItemFor.
    bufferLengthBox.addItem ("2 minutes", 1);
    bufferLengthBox.addItem ("5 minutes", 2);
    bufferLengthBox.addItem ("10 minutes", 3);
    bufferLengthBox.onChange = [this]
    {
        if (onBufferLengthChosen)
            onBufferLengthChosen (bufferSecondsForItem (bufferLengthBox.getSelectedId()));
    };
    addAndMakeVisible (bufferLengthBox);

    takesFolderButton.setComponentID (SleekLookAndFeel::takesFolderId);
    takesFolderButton.onClick = [this] { chooseTakesFolder(); };
    addAndMakeVisible (takesFolderButton);

    takeFormatBox.setComponentID ("takeFormat");
    // Each format's ID is its enum value plus one, keeping 0 free for no selection; its name is
    // copied by pointer and length.
    for (const auto& info : takeFormats)
        takeFormatBox.addItem (juce::String (info.name.data(), info.name.size()), (int) info.format + 1);
    takeFormatBox.onChange = [this]
    {
        // ID 0, which the box reports when nothing is chosen, is skipped because it would turn
        // into format -1.
        if (onTakeFormatChosen && takeFormatBox.getSelectedId() > 0)
            onTakeFormatChosen ((TakeFormat) (takeFormatBox.getSelectedId() - 1));
    };
    addAndMakeVisible (takeFormatBox);

    keepHistoryToggle.setComponentID ("keepHistory");
    keepHistoryToggle.setButtonText ("Keep history on disk");
    keepHistoryToggle.setClickingTogglesState (true);
    keepHistoryToggle.onClick = [this]
    {
        if (onKeepHistoryChanged)
            onKeepHistoryChanged (keepHistoryToggle.getToggleState());
    };
    addAndMakeVisible (keepHistoryToggle);

    historyNote.setComponentID ("historyNote");
    historyNote.setJustificationType (juce::Justification::centredLeft);
    historyNote.setFont (plainFont (12.0f));
    historyNote.setColour (juce::Label::textColourId, juce::Colours::grey);
    // A long note is squeezed to as little as 70% of its width before it is cut; showHistoryNote
    // also sets the whole note as the tooltip.
    historyNote.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (historyNote);

    keptHistoriesButton.setComponentID ("keptHistories");
    keptHistoriesButton.onClick = [this]
    {
        if (onKeptHistoriesRequested)
            onKeptHistoriesRequested();
    };
    addAndMakeVisible (keptHistoriesButton);

    setVisible (false);
}

PreferencesPanel::~PreferencesPanel() = default;

// Each show call passes dontSendNotification, so setting a control from outside does not run its
// handler and report the value back as a new choice.
void PreferencesPanel::showGrid (bool on) { gridToggle.setToggleState (on, juce::dontSendNotification); }
void PreferencesPanel::showHue (float hue) { hueSlider.setValue (hue, juce::dontSendNotification); }
void PreferencesPanel::showBufferLength (double seconds) { bufferLengthBox.setSelectedId (bufferLengthItemFor (seconds), juce::dontSendNotification); }
void PreferencesPanel::showTakeFormat (TakeFormat format) { takeFormatBox.setSelectedId ((int) format + 1, juce::dontSendNotification); }
void PreferencesPanel::showKeepHistory (bool keep) { keepHistoryToggle.setToggleState (keep, juce::dontSendNotification); }

void PreferencesPanel::showHistoryNote (const juce::String& note)
{
    historyNote.setText (note, juce::dontSendNotification);
    historyNote.setTooltip (note);
}

// The folder is kept so that the chooser opens there; the button's text is its full path.
void PreferencesPanel::showTakesFolder (const juce::File& folder)
{
    shownTakesFolder = folder;
    takesFolderButton.setButtonText (folder.getFullPathName());
}

void PreferencesPanel::chooseTakesFolder()
{
    // The chooser is a member because launchAsync returns at once and the chooser must live until
    // its callback runs; a second press replaces it.
    folderChooser = std::make_unique<juce::FileChooser> ("Choose the folder for takes", shownTakesFolder);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    folderChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser)
    {
        const auto folder = chooser.getResult();

        // A cancelled chooser gives an empty File, which is not reported.
        if (folder != juce::File() && onTakesFolderChosen)
            onTakesFolderChosen (folder);
    });
}

float PreferencesPanel::getHue() const { return (float) hueSlider.getValue(); }

// resized uses the same layout function, so the box drawn, the box mouseDown tests and the
// controls' places agree.
juce::Rectangle<int> PreferencesPanel::getBoxBounds() const { return layout::preferencesPanel (getLocalBounds()).box; }

void PreferencesPanel::resized()
{
    const auto b = layout::preferencesPanel (getLocalBounds());
    gridToggle.setBounds (b.grid);
    bufferLengthLabel.setBounds (b.bufferLabel);
    bufferLengthBox.setBounds (b.bufferBox);
    hueLabel.setBounds (b.hueLabel);
    hueSlider.setBounds (b.hue);
    takesLabel.setBounds (b.takesLabel);
    takesFolderButton.setBounds (b.takesFolder);
    takeFormatBox.setBounds (b.takeFormat);
    keepHistoryToggle.setBounds (b.keepHistory);
    historyNote.setBounds (b.historyNote);
    keptHistoriesButton.setBounds (b.keptHistories);
}

void PreferencesPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press inside the box is swallowed; one outside closes the panel and does nothing else.
    if (! getBoxBounds().contains (e.getPosition()) && onCloseRequested)
        onCloseRequested();
}

// The wheel does nothing while the panel is open.
void PreferencesPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void PreferencesPanel::paint (juce::Graphics& g)
{
    const auto panel = getBoxBounds().toFloat();
    paintPanelBox (g, panel);

    const auto inner = panel.reduced (20.0f).toNearestInt();

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (20.0f));
    g.drawFittedText ("Preferences", inner, juce::Justification::topLeft, 1);

    g.setFont (boldFont (14.0f));
    g.setColour (juce::Colours::grey);
    // The description starts 32 px down, below the title, and wraps to at most two lines; a box
    // less tall than that leaves it no room.
    g.drawFittedText ("Adjust visual & buffer length options below. Note: longer buffers at high sample rates (88.2kHz+) use more RAM/CPU.",
                      inner.withTrimmedTop (std::min (inner.getHeight(), 32)), juce::Justification::topLeft, 2);

    // The footer is what lies below the box's height less 50, clamped into the inner area. For a
    // 400 px box, the inner area is 360 high and is trimmed by 350, leaving its bottom 10 px for
    // the version on the left and the Esc hint on the right.
    const auto footer = inner.withTrimmedTop (juce::jlimit (0, inner.getHeight(), (int) panel.getHeight() - 50));
    g.setFont (boldFont (12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.38f));
    g.drawFittedText ("Quillomat v" + juce::String (JucePlugin_VersionString) + " (" + juce::String (JucePlugin_VersionCode) + ")",
                      footer, juce::Justification::bottomLeft, 1);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawFittedText ("Esc to close", footer, juce::Justification::bottomRight, 1);
}

} // namespace quillomat
