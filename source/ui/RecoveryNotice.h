// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillomat
{

// The news that audio from a session that ended unexpectedly can be recovered: a card over the
// top of the waveform with "Show" (which asks for the kept histories) and "Not now". It stays
// until one is pressed.
class RecoveryNotice : public juce::Component
{
public:
    static constexpr const char* text = "Audio from a session that ended unexpectedly can be recovered";

    RecoveryNotice();

    std::function<void()> onShowRequested;

    void show();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextButton showButton { "Show" }, dismissButton { "Not now" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecoveryNotice)
};

} // namespace quillomat
