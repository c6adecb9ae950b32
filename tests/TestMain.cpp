// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Test entry point: the run gets a home and a temporary folder of its own, so no test can
// touch the user's preferences file or fill the real temporary directory, and JUCE's
// message manager exists for the processor's preferences file. Built with JUCE's assertions
// live, an assertion that fires fails the test it fires in (or the run, when it fires outside
// any test: a leak found at exit).

#include "support/Assertions.h"
#include "support/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    quillomat::support::PrivateHome home (quillomat::support::PrivateHome::Temporary::own);
    ::testing::InitGoogleTest (&argc, argv);

    quillomat::support::treatAssertionsAsFaults ([] (const juce::String& message)
    {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            std::_Exit (70);
    });

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
