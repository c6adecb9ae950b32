// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillomat
{

// While a kept history is shown in the view: a bar along its top that says which, with "Back
// to live" and "Histories" (the list again).
class HistoryBar : public juce::Component
{
public:
    HistoryBar();

    std::function<void()> onBackToLive, onListRequested;

    // What the bar says; empty hides it.
    void showHistory (const juce::String& description);
    const juce::String& getDescription() const noexcept { return description; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String description;
    juce::TextButton liveButton { "Back to live" }, listButton { "Histories" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryBar)
};

} // namespace quillomat
