// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Test entry point: the run gets a home and a temporary folder of its own, so no test can
// touch the user's preferences file or fill the real temporary directory, and JUCE's
// message manager exists for the processor's preferences file.

#include "support/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    quillomat::support::PrivateHome home (quillomat::support::PrivateHome::Temporary::own);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
