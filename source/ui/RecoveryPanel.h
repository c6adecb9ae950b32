// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillomat
{

// The kept histories, listed in a box over the dimmed window, as the preferences are: a row for
// each, and "Open", "Delete" and "Close" under them. "Open" (or a double click on a row) asks to
// show the chosen history, "Delete" to remove it; a press outside the box, or "Close", asks to
// close the list. It reports through its callbacks and shows what it is told.
class RecoveryPanel : public juce::Component, private juce::ListBoxModel
{
public:
    struct Row
    {
        juce::String id;   // the history's
        juce::String text; // what the row says
        bool canOpen = true;
    };

    RecoveryPanel();
    ~RecoveryPanel() override;

    std::function<void (const juce::String& id)> onOpen, onDelete;
    std::function<void()> onCloseRequested;

    // The rows, newest first, and the folder the histories are kept in; the first row chosen.
    void showRows (std::vector<Row>, const juce::String& folder);
    const std::vector<Row>& getRows() const noexcept { return rows; }

    void chooseRow (int);
    int getChosenRow() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void act (const std::function<void (const juce::String&)>&);

    std::vector<Row> rows;
    juce::String folderText;
    juce::ListBox list;
    juce::TextButton openButton { "Open" }, deleteButton { "Delete" }, closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecoveryPanel)
};

} // namespace quillomat
