// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Where the recording lies on the host's timeline, and the takes the engine remembers.

#include "EngineSupport.h"
#include "engine/TimelineLog.h"

#include <thread>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
using Timeline = std::optional<std::int64_t>;

// A session on a log: blocks of 100 samples, each with the timeline the play head gave it.
struct Played
{
    TimelineLog log;
    std::int64_t position = 0;

    void blocks (int count, Timeline from, std::uint32_t generation = 1)
    {
        for (int b = 0; b < count; ++b)
        {
            log.noteBlock (generation, position, 100, from.has_value() ? Timeline (*from + b * 100) : std::nullopt);
            position += 100;
        }
    }
};

TEST (TimelineLog, PositionsMapThroughStartsLoopsLocatesAndStops)
{
    Played played;
    played.blocks (10, std::nullopt);   // 0..999: stopped
    played.blocks (20, 48'000);        // 1000..2999: playing from 48,000
    played.blocks (10, 40'000);        // 3000..3999: the loop jumped back
    played.blocks (5, std::nullopt);   // 4000..4499: stopped
    played.blocks (10, 960'000);       // 4500..5499: located far on, and played
    played.blocks (10, 961'500);       // 5500..6499: audio the held view did not record went by

    const std::pair<std::int64_t, Timeline> cases[] = {
        { 0, std::nullopt },   { 999, std::nullopt }, { 1000, 48'000 },      { 2999, 49'999 },
        { 3000, 40'000 },      { 3999, 40'999 },      { 4000, std::nullopt }, { 4499, std::nullopt },
        { 4500, 960'000 },     { 5499, 960'999 },     { 5500, 961'500 },      { 6499, 962'499 },
    };

    for (const auto& [position, expected] : cases)
        EXPECT_EQ (played.log.timelineAt (1, position), expected) << position;

    EXPECT_EQ (played.log.timelineAt (2, 1500), std::nullopt); // another recording
}

TEST (TimelineLog, ANewRecordingStartsAfreshAndOldPointsFallAway)
{
    Played played;
    played.blocks (10, 1000, 1);
    played.position = 0; // cleared: positions start again in a new recording
    played.blocks (10, 50'000, 2);

    EXPECT_EQ (played.log.timelineAt (2, 250), 50'250);
    EXPECT_EQ (played.log.timelineAt (1, 250), 1250); // the old recording's own points still say

    // More jumps than the log keeps: the oldest positions no longer map, the newest still do.
    Played looping;
    for (int jump = 0; jump < (int) TimelineLog::capacity + 10; ++jump)
        looping.blocks (1, jump % 2 == 0 ? 0 : 10'000);

    EXPECT_EQ (looping.log.timelineAt (1, 0), std::nullopt);
    EXPECT_EQ (looping.log.timelineAt (1, looping.position - 50), (TimelineLog::capacity + 9) % 2 == 0 ? 50 : 10'050);
}

// The writer never waits; a reader sees only whole entries, newest first and none skipped,
// however often the writing thread overwrites them under it.
TEST (RecentLog, ReadersSeeOnlyWholeEntriesWhileTheWriterOverwritesThem)
{
    struct Entry
    {
        std::int64_t n, triple, negative;
    };

    RecentLog<Entry, 64> log;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (std::int64_t n = 0; n < 2'000'000; ++n)
            log.append ({ n, 3 * n, -n });

        done = true;
    });

    std::int64_t entriesSeen = 0;

    while (! done)
    {
        const auto entries = log.newestFirst();
        ASSERT_LE (entries.size(), 64u);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            ASSERT_EQ (entries[i].triple, 3 * entries[i].n);
            ASSERT_EQ (entries[i].negative, -entries[i].n);

            if (i > 0)
            {
                ASSERT_EQ (entries[i].n, entries[i - 1].n - 1);
            }
        }

        entriesSeen += (std::int64_t) entries.size();
    }

    writer.join();
    EXPECT_GT (entriesSeen, 0);
    EXPECT_EQ (log.newestFirst().size(), 64u);
    EXPECT_EQ (log.newestFirst().front().n, 1'999'999);
}

// The takes Playback Capture completed, in ring positions, as the window marks them.
class RecentTakes : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        prepare (1000.0); // a ring of 120,000 samples
    }

    void playTake (int quietBefore, int length)
    {
        feed (quietBefore, constant (0.0f));
        playHead.playing = true;
        feed (length, constant (0.5f));
        playHead.playing = false;
        feed (100, constant (0.0f));
    }
};

TEST_F (RecentTakes, EachCompletedTakeIsKeptNewestFirstUpToSixteen)
{
    playTake (1024, 2048);
    auto recent = takes().getRecentTakes();
    ASSERT_EQ (recent.size(), 1u);
    EXPECT_EQ (recent[0].start, 1024);
    EXPECT_EQ (recent[0].end, 1024 + 2048 + 100); // to the end of the block that saw the stop
    EXPECT_EQ (recent[0].generation, ring().getGeneration());

    for (int t = 0; t < 20; ++t)
        playTake (512, 1024);

    recent = takes().getRecentTakes();
    ASSERT_EQ (recent.size(), (size_t) TakeDetector::historyLength);
    EXPECT_GT (recent.front().start, recent.back().start);
    EXPECT_EQ (recent.front().end - recent.front().start, 1024 + 100);
}

TEST_F (RecentTakes, ATakeAcrossTheRingsEndKeepsItsPositions)
{
    feed (119'000, constant (0.0f));
    playTake (0, 3000); // runs from 119,000 past the ring's end
    const auto recent = takes().getRecentTakes();
    ASSERT_EQ (recent.size(), 1u);
    EXPECT_EQ (recent[0].start, 119'000);
    EXPECT_EQ (recent[0].end, 122'100);
}
} // namespace
