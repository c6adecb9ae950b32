// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Test entry point: the run gets a home and a temporary folder of its own, so no test can
// touch the user's preferences file or fill the real temporary directory, and JUCE's
// message manager exists for the processor's preferences file.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class PrivateFolders
{
public:
    PrivateFolders()
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/quillomat-test-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();

        root = pattern;
        std::filesystem::create_directories (root / "home");
        std::filesystem::create_directories (root / "tmp");
        setenv ("HOME", (root / "home").c_str(), 1);
        setenv ("TMPDIR", (root / "tmp").c_str(), 1);
    }

    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

private:
    std::filesystem::path root;
};
}

int main (int argc, char** argv)
{
    PrivateFolders folders;
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
