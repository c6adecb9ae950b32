// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "RecoveryPanel.h"
#include "Fonts.h"
#include "ToastCard.h"
#include "WindowLayout.h"

namespace quillomat
{

RecoveryPanel::RecoveryPanel()
{
    setComponentID ("recoveryPanel");

    list.setComponentID ("historyList");
    // The panel is its own list model; the destructor clears it again.
    list.setModel (this);
    list.setRowHeight (26);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    openButton.setComponentID ("openHistory");
    openButton.onClick = [this] { act (onOpen); };
    deleteButton.setComponentID ("deleteHistory");
    deleteButton.onClick = [this] { act (onDelete); };
    closeButton.setComponentID ("closeHistories");
    closeButton.onClick = [this]
    {
        if (onCloseRequested)
            onCloseRequested();
    };

    for (auto* button : { &openButton, &deleteButton, &closeButton })
        addAndMakeVisible (*button);

    setVisible (false);
}

RecoveryPanel::~RecoveryPanel()
{
    // The model is cleared before the members are destroyed, so the list does not call back into
    // this panel while it is being torn down.
    list.setModel (nullptr);
}

void RecoveryPanel::showRows (std::vector<Row> newRows, const juce::String& folder)
{
    rows = std::move (newRows);
    folderText = folder;
    list.updateContent();
    // The first row is chosen so the buttons match the new rows at once; with no rows nothing is
    // chosen, and Open and Delete are both off.
    chooseRow (rows.empty() ? -1 : 0);
    repaint();
}

void RecoveryPanel::chooseRow (int row)
{
    if (row >= 0 && row < (int) rows.size())
        list.selectRow (row);
    else
        list.deselectAllRows();

    // This is called directly so the buttons follow even when the selection did not change, as
    // when row 0 stays chosen with new rows.
    selectedRowsChanged (row);
}

int RecoveryPanel::getChosenRow() const
{
    const int row = list.getSelectedRow();
    // The list's selection is checked against the rows, so a stale or absent selection gives -1.
    return row >= 0 && row < (int) rows.size() ? row : -1;
}

void RecoveryPanel::act (const std::function<void (const juce::String&)>& action)
{
    // The callback may show new rows: it is given its own copy of the id.
    if (const int row = getChosenRow(); row >= 0 && action)
        action (juce::String (rows[(size_t) row].id));
}

int RecoveryPanel::getNumRows() { return (int) rows.size(); }

void RecoveryPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    if (rowIsSelected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 1.0f, (float) width, (float) height - 2.0f), 6.0f);
    }

    // Rows that cannot be opened are drawn at half the brightness of the others.
    g.setColour (juce::Colours::white.withAlpha (rows[(size_t) row].canOpen ? 0.9f : 0.45f));
    g.setFont (plainFont (14.0f));
    g.drawFittedText (rows[(size_t) row].text, juce::Rectangle<int> (8, 0, width - 16, height), juce::Justification::centredLeft, 1);
}

void RecoveryPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The double-clicked row is chosen first, so act opens that row.
    chooseRow (row);
    act (onOpen);
}

void RecoveryPanel::selectedRowsChanged (int)
{
    const int row = getChosenRow();
    // The argument is ignored and the chosen row is read instead; Open needs a row that can be
    // opened, while Delete takes any chosen row, unreadable ones included.
    openButton.setEnabled (row >= 0 && rows[(size_t) row].canOpen);
    deleteButton.setEnabled (row >= 0);
}

void RecoveryPanel::resized()
{
    const auto b = layout::recoveryPanel (getLocalBounds());
    list.setBounds (b.list);
    openButton.setBounds (b.open);
    deleteButton.setBounds (b.remove);
    closeButton.setBounds (b.close);
}

void RecoveryPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press inside the box is swallowed; one outside closes the list and does nothing else.
    if (! layout::recoveryPanel (getLocalBounds()).box.contains (e.getPosition()) && onCloseRequested)
        onCloseRequested();
}

// The wheel scrolls the list only.
void RecoveryPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void RecoveryPanel::paint (juce::Graphics& g)
{
    const auto b = layout::recoveryPanel (getLocalBounds());
    paintPanelBox (g, b.box.toFloat());

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (20.0f));
    g.drawFittedText ("Kept histories", b.inside, juce::Justification::topLeft, 1);

    g.setFont (plainFont (12.0f));
    g.setColour (juce::Colours::grey);
    // The folder line sits 28 px below the title's top and is 18 px high.
    g.drawFittedText ("In " + folderText, b.inside.withTrimmedTop (28).withHeight (18), juce::Justification::topLeft, 1);

    // With no rows, the note is drawn centred in the empty list area.
    if (rows.empty())
    {
        g.setFont (plainFont (14.0f));
        g.drawFittedText ("No history is kept from an earlier session.", b.list, juce::Justification::centred, 2);
    }
}

} // namespace quillomat
