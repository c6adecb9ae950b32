// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Test entry point: the run gets a home and a temporary folder of its own, so no test can
// touch the user's preferences file or fill the real temporary directory, and JUCE's
// message manager exists for the processor's preferences file. Built with JUCE's assertions
// live, an assertion that fires fails the test it fires in (or the run, when it fires outside
// any test: a leak found at exit).

#include "support/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class AssertionsFail : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (! message.startsWith ("JUCE Assertion failure") && ! message.startsWith ("*** Leaked objects detected"))
            return;

        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            std::_Exit (70);
    }
};
} // namespace

int main (int argc, char** argv)
{
    quillomat::support::PrivateHome home (quillomat::support::PrivateHome::Temporary::own);
    ::testing::InitGoogleTest (&argc, argv);

#if JUCE_LOG_ASSERTIONS
    // Never deleted: a leak is reported while the program's statics are destroyed.
    juce::Logger::setCurrentLogger (new AssertionsFail());
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
