// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where the preferences file lives: the user's configuration folder, and the one move from the
// place earlier versions kept it in; and the user's folders made when another process makes
// them too.

#include "EngineSupport.h"
#include "engine/UserFolders.h"

#include <atomic>
#include <thread>

namespace quillomat::test
{
namespace
{
    juce::String preferencesWithHue (double hue)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"hueOffset\" val=\"" + juce::String (hue) + "\"/>\n</PROPERTIES>\n";
    }

    juce::File oldPlace() { return juce::File ("~/Tervalen Audio/Quillomat.settings"); }
    juce::File newPlace() { return juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Tervalen Audio/Quillomat.settings"); }

    void write (const juce::File& file, const juce::String& text, int secondsAgo)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo)));
    }
} // namespace

TEST (PreferencesPlace, IsTheUsersConfigurationFolder)
{
    EXPECT_EQ (Settings::preferencesOptions().getDefaultFile(), newPlace());
}

TEST (PreferencesPlace, AFileInTheOldPlaceOnlyOrTheNewOnlyOrBothIsUsedAsItShouldBe)
{
    const juce::String hostile = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"hueOffset\" val=\"0.5\"><VALUE/></VALUE></PROPERTIES>";

    const struct
    {
        const char* name;
        std::optional<juce::String> oldFile, newFile;
        int oldAge, newAge;
        float expectedHue;
        bool oldStays, newHolds; // the old file is still there; the new one holds the expected hue
    } cases[] = {
        { "old place only: moved", preferencesWithHue (0.25), std::nullopt, 10, 0, 0.25f, false, true },
        { "new place only", std::nullopt, preferencesWithHue (0.5), 0, 10, 0.5f, false, true },
        { "both, the new one newer", preferencesWithHue (0.25), preferencesWithHue (0.5), 100, 10, 0.5f, true, true },
        { "both, the old one newer", preferencesWithHue (0.25), preferencesWithHue (0.5), 10, 100, 0.25f, true, false },
        { "a hostile old file stays where it is", hostile, std::nullopt, 10, 0, 0.0f, true, false },
    };

    for (const auto& c : cases)
    {
        oldPlace().deleteFile();
        newPlace().deleteFile();

        if (c.oldFile)
            write (oldPlace(), *c.oldFile, c.oldAge);

        if (c.newFile)
            write (newPlace(), *c.newFile, c.newAge);

        const auto oldBefore = oldPlace().loadFileAsString();
        const auto newBefore = newPlace().loadFileAsString();

        {
            Settings settings (Settings::preferencesOptions());
            EXPECT_EQ (settings.get().hueOffset, c.expectedHue) << c.name;
        }

        EXPECT_EQ (oldPlace().existsAsFile(), c.oldStays) << c.name;

        // The file not used is left as it was.
        if (c.oldStays && c.newHolds)
            EXPECT_EQ (oldPlace().loadFileAsString(), oldBefore) << c.name;

        if (c.newHolds)
            EXPECT_TRUE (newPlace().loadFileAsString().contains ("val=\"" + juce::String (c.expectedHue) + "\"")) << c.name;
        else if (c.newFile)
            EXPECT_EQ (newPlace().loadFileAsString(), newBefore) << c.name;
    }

    oldPlace().deleteFile();
    newPlace().deleteFile();
}

} // namespace quillomat::test

// Two hosts starting at once on a fresh account make the same folders at the same moment: each
// finds the folder made, whoever made which part of it.
TEST (UserFolders, MadeAtTheSameMomentByAnotherCountAsMade)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("made-at-once", {});

    for (int round = 0; round < 20; ++round)
    {
        const auto folder = base.getChildFile (juce::String (round)).getChildFile ("share/Quillomat/history");
        std::atomic<int> started { 0 }, failed { 0 };
        std::vector<std::thread> makers;

        for (int t = 0; t < 4; ++t)
            makers.emplace_back ([&]
            {
                for (++started; started.load() < 4;)
                    std::this_thread::yield();

                if (quillomat::makeFolder (folder).failed())
                    ++failed;
            });

        for (auto& maker : makers)
            maker.join();

        EXPECT_EQ (failed.load(), 0) << "round " << round;
        EXPECT_TRUE (folder.isDirectory());
    }

    base.deleteRecursively();
}
