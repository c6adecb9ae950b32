// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EngineSupport.h"

using namespace quillomat;
using namespace quillomat::test;

namespace
{
// At 1 kHz the ring holds 120,000 samples and a tenth of a second of silence is 100 samples.
constexpr double rate = 1000.0;
constexpr int ringSamples = 120'000;

const auto loud = constant (0.5f);
const auto quiet = constant (0.0f);

class Capture : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        prepare (rate);
    }
};

TEST_F (Capture, ATransportTakeRunsFromStartToStop)
{
    feed (1000, quiet);
    playHead.playing = true;
    feed (2048, loud);
    EXPECT_TRUE (takes().consumeResumeEvent());
    EXPECT_FALSE (takes().consumeResumeEvent());

    playHead.playing = false;
    feed (512, quiet);

    EXPECT_TRUE (takes().isCaptureFreezeHeld());
    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 1000);
    EXPECT_EQ (span->end, 1000 + 2048 + 512); // a quiet stop block ends after itself
    EXPECT_FALSE (takeStopEvent().has_value());

    // The completed take holds the view: a full copy is allowed without a user freeze.
    EXPECT_EQ (recorded().getNumSamples(), ringSamples);
}

// Some hosts send blocks with no samples; one that carries the stop must not lose the take.
TEST_F (Capture, AStopSeenInAnEmptyBlockStillEndsTheTake)
{
    feed (1000, quiet);
    playHead.playing = true;
    feed (2048, loud);

    playHead.playing = false;
    for (auto empty : { juce::AudioBuffer<float> (2, 0), juce::AudioBuffer<float> (0, 64) })
        process (empty);

    EXPECT_FALSE (takeStopEvent().has_value());
    feed (512, quiet);

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 1000);
    EXPECT_EQ (span->end, 1000 + 2048 + 512);
}

TEST_F (Capture, ALoudStopBlockEndsAfterItsLastLoudSample)
{
    playHead.playing = true;
    feed (1024, loud);
    playHead.playing = false;
    streamIndex = 0;
    feed (512, loudBetween (0, 300));

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 0);
    EXPECT_EQ (span->end, 1024 + 300);
}

// A take runs from where the transport started, however short; one longer than the ring
// keeps all of the ring that still holds it (ring positions, end exclusive).
TEST_F (Capture, ATakeKeepsAllOfItselfThatTheRingHolds)
{
    struct Case
    {
        const char* name;
        int startPosition, played, stopBlock;
        std::int64_t expectedStart, expectedEnd;
    };

    const Case cases[] = {
        { "short take", 5000, 100, 64, 5000, 5164 },
        { "one whole ring", 0, ringSamples, 64, 64, ringSamples + 64 },
        { "two and a half rings", 1000, ringSamples * 5 / 2, 64, 1000 + ringSamples * 3 / 2 + 64, 1000 + ringSamples * 5 / 2 + 64 },
    };

    for (const auto& c : cases)
    {
        prepare (rate);
        feed (c.startPosition, quiet, 4096);
        playHead.playing = true;
        feed (c.played, loud, 4000);
        playHead.playing = false;
        feed (c.stopBlock, quiet, c.stopBlock);

        const auto take = engine->consumeCompletedTake();
        ASSERT_TRUE (take.has_value()) << c.name;
        EXPECT_EQ (take->start, c.expectedStart) << c.name;
        EXPECT_EQ (take->end, c.expectedEnd) << c.name;
    }
}

TEST_F (Capture, ASoundTakeRunsFromTheFirstLoudSampleToATenthOfSilence)
{
    streamIndex = 0;
    feed (2000, loudBetween (1010, 1530), 100);

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 1010);
    EXPECT_EQ (span->end, 1530);
    EXPECT_FALSE (takes().consumeResumeEvent()); // no transport involved
}

TEST_F (Capture, ASoundTakeNeedsAFullTenthOfSilence)
{
    feed (50, loud, 50);
    feed (99, quiet, 99);
    EXPECT_FALSE (takeStopEvent().has_value());
    feed (1, quiet, 1);
    EXPECT_TRUE (takeStopEvent().has_value());
}

TEST_F (Capture, ASoundTakeEndingExactlyAtTheRingsEndEndsThere)
{
    feed (ringSamples - 100, quiet, 4000);
    feed (100, loud, 100); // the last loud sample is at the ring's last index
    feed (100, quiet, 100);

    const auto take = engine->consumeCompletedTake();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->start, ringSamples - 100);
    EXPECT_EQ (take->end, ringSamples);
}

TEST_F (Capture, AStopEventTakenLateStillReportsTheTakeThatEnded)
{
    playHead.playing = true;
    feed (2048, loud);
    playHead.playing = false;
    feed (512, quiet);                 // the take 0..2560 ends here
    feed (300, loud, 100);             // the next one starts before the window looks

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 0);
    EXPECT_EQ (span->end, 2560);
}

TEST_F (Capture, AStopWithoutAStartRaisesNothing)
{
    feed (512, quiet);
    EXPECT_FALSE (takeStopEvent().has_value());
    EXPECT_FALSE (takes().consumeResumeEvent());
}

TEST_F (Capture, ARestartBeforeTheWindowLooksDropsTheStopEvent)
{
    playHead.playing = true;
    feed (1024, loud);
    takes().consumeResumeEvent();
    playHead.playing = false;
    feed (512, quiet);
    playHead.playing = true;
    feed (512, loud);

    EXPECT_FALSE (takeStopEvent().has_value());
    EXPECT_TRUE (takes().consumeResumeEvent());
    EXPECT_FALSE (takes().isCaptureFreezeHeld());
}

TEST_F (Capture, WithCaptureOffTheTransportRaisesNoEvents)
{
    takes().setEnabled (false);
    playHead.playing = true;
    feed (1024, loud);
    playHead.playing = false;
    feed (1024, quiet);

    EXPECT_FALSE (takeStopEvent().has_value());
    EXPECT_FALSE (takes().consumeResumeEvent());
    EXPECT_FALSE (takes().isCaptureFreezeHeld());
}

TEST_F (Capture, SwitchingCaptureOffDiscardsTheTakeAndOnAgainStartsAtTheNextLoudBlock)
{
    playHead.playing = true;
    feed (1024, loud);
    takes().setEnabled (false);
    EXPECT_FALSE (takes().consumeResumeEvent());

    takes().setEnabled (true);
    feed (512, quiet);                // still playing, nothing loud: no take yet
    feed (512, loud);                 // the take starts here, at 1536
    playHead.playing = false;
    feed (512, quiet);

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 1536);
    EXPECT_EQ (span->end, 2560);
}

TEST_F (Capture, AQuietStopWhileTheUserHoldsTheViewRaisesNothing)
{
    playHead.playing = true;
    feed (1024, loud);
    takes().setFrozen (true);
    playHead.playing = false;
    feed (512, quiet);

    EXPECT_FALSE (takeStopEvent().has_value());
}

// A window closed while it held a take leaves the view held: a transport take recorded through
// it, whose quiet stop is not recorded, is still kept, and the takes after it are found.
TEST_F (Capture, AStopWhileTheViewIsHeldKeepsTheTakeAndLetsTheNextBegin)
{
    takes().setFrozen (true);
    playHead.playing = true;
    feed (1024, loud);
    playHead.playing = false;
    feed (512, quiet);

    EXPECT_FALSE (takeStopEvent().has_value());
    const auto recent = takes().getRecentTakes();
    ASSERT_EQ (recent.size(), 1u);
    EXPECT_EQ (recent[0].start, 0);
    EXPECT_EQ (recent[0].end, 1024);

    feed (200, loud);
    feed (100, quiet);
    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 1024);
    EXPECT_EQ (span->end, 1024 + 200);
}

// A burst that began while the view was still live, cut off when the window then holds the
// take before it: it ends where its sound did, kept among the recent takes, and the live view
// that follows finds no stale take.
TEST_F (Capture, ABurstCutOffByAHeldTakeIsKeptAndEndsThere)
{
    feed (100, loud);
    feed (100, quiet);
    ASSERT_TRUE (takeStopEvent().has_value());

    feed (150, loud);
    takes().setFrozen (true);
    feed (500, quiet);

    const auto recent = takes().getRecentTakes();
    ASSERT_EQ (recent.size(), 2u);
    EXPECT_EQ (recent[0].start, 200);
    EXPECT_EQ (recent[0].end, 350);

    takes().setFrozen (false);
    feed (5000, quiet);
    EXPECT_FALSE (takeStopEvent().has_value());
}

// Playing along with a sound take, then starting the transport: the take is the transport's
// from then on, and a pause in the playing neither ends it nor stops the recording.
TEST_F (Capture, ATransportStartDuringASoundTakeMakesItTheTransportsTake)
{
    feed (300, loud);
    playHead.playing = true;
    feed (200, loud);
    feed (400, quiet);
    EXPECT_FALSE (takeStopEvent().has_value());
    EXPECT_FALSE (takes().isCaptureFreezeHeld());

    feed (100, loud);
    EXPECT_EQ (writePosition(), 1000);
    playHead.playing = false;
    feed (100, quiet);

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 300);
    EXPECT_EQ (span->end, 1100);
}

TEST_F (Capture, AFrozenViewStillRecordsASoundTake)
{
    takes().setFrozen (true);
    feed (500, quiet);
    EXPECT_EQ (writePosition(), 0);

    feed (200, loud, 100);            // recorded through the freeze
    EXPECT_EQ (writePosition(), 200);
    feed (100, quiet, 50);            // the silence of a sound take is recorded too

    const auto span = takeStopEvent();
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->start, 0);
    EXPECT_EQ (span->end, 200);

    feed (100, quiet);                // afterwards, quiet blocks are held again
    EXPECT_EQ (writePosition(), 300);
}

TEST_F (Capture, TheCaptureFreezeHoldsTheRingUntilTheNextStart)
{
    playHead.playing = true;
    feed (1024, loud);
    playHead.playing = false;
    feed (512, quiet);
    takes().setFrozen (true);  // as the window does when it shows the take
    feed (1024, loud);
    EXPECT_EQ (writePosition(), 1536);

    playHead.playing = true;
    feed (512, loud);
    EXPECT_EQ (writePosition(), 2048);
    EXPECT_FALSE (takes().isCaptureFreezeHeld());
}

// A clear or a resize starts a new recording; the take state of the old one goes with it in the
// same step. A take running under a playing transport starts again with the new recording;
// one that had completed is not handed out; a sound take that was running is dropped.
TEST_F (Capture, ATakeNeverOutlivesItsRecording)
{
    struct Case
    {
        const char* name;
        std::function<void (CaptureEngine&)> emptyTheRing;
    };

    const Case cases[] = {
        { "Refresh", [] (CaptureEngine& e) { e.clear(); } },
        { "a new length", [] (CaptureEngine& e) { e.setBufferLengthSeconds (e.getSettings().get().bufferSeconds == 300.0 ? 120.0 : 300.0); } },
        { "the host prepares again", [] (CaptureEngine& e) { e.prepare (rate); } },
    };

    for (const auto& c : cases)
    {
        // A take started at ring index 30,000, then the ring is emptied, then 10,512 samples.
        create();
        prepare (rate);
        feed (30'000, quiet, 1000);
        playHead.playing = true;
        feed (5000, loud, 1000);
        c.emptyTheRing (*engine);
        feed (10'000, loud, 1000);
        playHead.playing = false;
        feed (512, quiet, 512);

        const auto span = takeStopEvent();
        ASSERT_TRUE (span.has_value()) << c.name;
        EXPECT_EQ (span->start, 0) << c.name;
        EXPECT_EQ (span->end, 10'512) << c.name;

        // A take that completed before the ring was emptied is gone with it.
        playHead.playing = true;
        feed (2000, loud, 1000);
        playHead.playing = false;
        feed (100, quiet, 100);
        c.emptyTheRing (*engine);
        EXPECT_FALSE (takeStopEvent().has_value()) << c.name;

        // So is a sound take that was running.
        feed (300, loud, 100);
        c.emptyTheRing (*engine);
        feed (1000, quiet, 100);
        EXPECT_FALSE (takeStopEvent().has_value()) << c.name;
    }
}

TEST_F (Capture, AStopEventFoundWithoutARingIsDropped)
{
    playHead.playing = true;
    feed (512, loud);
    playHead.playing = false;
    feed (512, quiet);
    prepare (0.0);

    EXPECT_FALSE (engine->consumeCompletedTake().has_value());
    prepare (rate);
    EXPECT_FALSE (engine->consumeCompletedTake().has_value());
}

TEST_F (Capture, WithoutAPlayHeadOnlySoundTakesHappen)
{
    for (const bool noPlayHead : { true, false })
    {
        prepare (rate);
        hostPlayHead = noPlayHead ? nullptr : &playHead;
        playHead.reportsPosition = noPlayHead; // the other half: a play head with no position
        playHead.playing = true;
        streamIndex = 0;
        feed (1000, loudBetween (100, 300), 100);

        EXPECT_FALSE (takes().consumeResumeEvent());
        const auto span = takeStopEvent();
        ASSERT_TRUE (span.has_value());
        EXPECT_EQ (span->start, 100);
        EXPECT_EQ (span->end, 300);
    }
}

TEST_F (Capture, RecordingCountsAsPlaying)
{
    playHead.recording = true;
    feed (512, loud);
    EXPECT_TRUE (takes().consumeResumeEvent());
    playHead.recording = false;
    feed (512, quiet);
    EXPECT_TRUE (takeStopEvent().has_value());
}
}
