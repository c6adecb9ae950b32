// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window's copy of the ring: what it copies, what it knows it holds, and what it knows it
// lost.

#include "TestSupport.h"
#include "ui/RingMirror.h"

#include <unistd.h>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
class Mirror : public ProcessorTest
{
protected:
    const CaptureRing& ring() const { return processor->getEngine().getRing(); }

    // Every sample the copy holds equals what the ring holds at that index.
    void expectSameAsRing (const char* what) const
    {
        const auto now = recorded();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < ringSize(); i += 97)
                ASSERT_EQ (mirror.getSamples().getSample (c, i), now.getSample (c, i)) << what << ", index " << i;
    }

    RingMirror mirror;
};

// A copy that begins on a recording copies its newest stretch at once and the rest a stretch
// per step, newest first, until it holds all of it.
TEST_F (Mirror, FillsInTheHistoryOfARecordingNewestFirst)
{
    prepare (10'000.0); // 1,200,000 samples
    feed (1'500'000, ramp(), 8192);

    EXPECT_EQ (mirror.catchUp (ring()), RingMirror::Change::newRecording);
    EXPECT_EQ (mirror.getWritePosition(), writePosition());
    EXPECT_TRUE (mirror.isFillingHistory());
    EXPECT_TRUE (mirror.holds (wrapIndex ((std::int64_t) writePosition() - RingMirror::stretchSamples, ringSize()), RingMirror::stretchSamples));
    EXPECT_FALSE (mirror.holds (writePosition(), 1000)); // the oldest audio is not copied yet

    int steps = 0;

    while (mirror.fillHistory (ring()))
        ++steps;

    EXPECT_EQ (steps, 2);
    EXPECT_FALSE (mirror.isFillingHistory());
    EXPECT_TRUE (mirror.holds (0, ringSize()));
    expectSameAsRing ("after the history");
}

// Each catch-up copies all that is new since the last one, however much a tick brought.
TEST_F (Mirror, CatchesUpWithEverythingNewNotJustTheLastFewThousandSamples)
{
    prepare (1000.0); // 120,000 samples
    feed (10'000, ramp(), 500);
    mirror.catchUp (ring());

    feed (50'000, ramp(), 500); // far more than one refresh of the processor's own copy
    EXPECT_EQ (mirror.catchUp (ring()), RingMirror::Change::newAudio);
    EXPECT_EQ (mirror.getValidSamples(), 60'000);
    EXPECT_TRUE (mirror.holds (0, 60'000));
    expectSameAsRing ("after one catch-up");

    EXPECT_EQ (mirror.catchUp (ring()), RingMirror::Change::none);
}

// The copy is the window's own: audio the ring records afterwards, over the same indices,
// leaves it as it was until the next catch-up.
TEST_F (Mirror, KeepsWhatItShowsWhileTheRingRecordsOverIt)
{
    prepare (100.0); // 12,000 samples
    feed (12'000, constant (0.25f));
    mirror.catchUp (ring());

    feed (5000, constant (0.75f));

    EXPECT_TRUE (mirror.holds (mirror.getWritePosition(), 12'000));
    EXPECT_EQ (mirror.getSamples().getSample (0, 0), 0.25f);
    EXPECT_EQ (mirror.getSamples().getSample (1, 4999), 0.25f);
}

// History the ring overwrote before it could be copied is lost: the copy says so, and shows
// silence there rather than newer audio.
TEST_F (Mirror, KnowsWhatTheRingOverwroteBeforeItWasCopied)
{
    prepare (10'000.0); // 1,200,000 samples
    feed (1'200'000, constant (0.25f), 8192);
    mirror.catchUp (ring()); // positions 675,712 on; the history below waits

    feed (300'000, constant (0.75f), 8192); // positions 0..299,999 are overwritten in the ring
    EXPECT_TRUE (mirror.fillHistory (ring()));

    EXPECT_FALSE (mirror.isFillingHistory());
    EXPECT_FALSE (mirror.holds (200'000, 1));
    EXPECT_TRUE (mirror.holds (300'000, 1'200'000 - 300'000));
    EXPECT_EQ (mirror.getSamples().getSample (0, 200'000), 0.0f);
    EXPECT_EQ (mirror.getSamples().getSample (0, 400'000), 0.25f);
}

TEST_F (Mirror, StartsAfreshWhenTheRingIsClearedOrResized)
{
    prepare (100.0);
    feed (5000, constant (0.5f));
    mirror.catchUp (ring());
    const auto recording = mirror.getGeneration();

    processor->getEngine().clear();
    EXPECT_EQ (mirror.catchUp (ring()), RingMirror::Change::newRecording);
    EXPECT_NE (mirror.getGeneration(), recording);
    EXPECT_EQ (mirror.getValidSamples(), 0);
    EXPECT_FALSE (mirror.holds (100, 1)); // nothing of the old recording counts

    processor->getEngine().setBufferLengthSeconds (300.0);
    feed (100, constant (0.5f));
    EXPECT_EQ (mirror.catchUp (ring()), RingMirror::Change::newRecording);
    EXPECT_EQ (mirror.getTotalSamples(), 30'000);
    EXPECT_TRUE (mirror.holds (0, 100));
    EXPECT_FALSE (mirror.holds (100, 1)); // never recorded
}

// A copy that starts behind a recording longer than one copy takes shows silence, not the
// old recording, where the history fill has not reached yet.
TEST_F (Mirror, ANewRecordingNeverShowsTheOldOnesSamples)
{
    prepare (10'000.0); // 1,200,000 samples
    feed (1'200'000, constant (0.75f), 8192);
    mirror.catchUp (ring());
    while (mirror.fillHistory (ring())) {}

    processor->getEngine().clear();
    feed (1'000'000, constant (0.25f), 8192); // recorded while the copy stood still
    mirror.catchUp (ring());

    EXPECT_TRUE (mirror.isFillingHistory());
    EXPECT_EQ (mirror.getSamples().getSample (0, 100), 0.0f);     // not reached yet: silence
    EXPECT_EQ (mirror.getSamples().getSample (0, 999'999), 0.25f); // the newest stretch
}

// A span that passes the write position joins the newest audio to the oldest: it is held only
// when the whole ring is.
TEST_F (Mirror, ASpanAcrossTheWritePositionNeedsTheWholeRing)
{
    prepare (100.0);
    feed (15'000, ramp());
    mirror.catchUp (ring());
    const int position = mirror.getWritePosition();

    EXPECT_TRUE (mirror.holds (position - 10, 20));
    EXPECT_FALSE (mirror.holds (-1, 5));
    EXPECT_FALSE (mirror.holds (0, 12'001));
}
}

// A kept history shown in place of the ring fills the copy newest first, at the ring indices its
// positions have. A file cut short after it was opened gives what it still holds down to the
// first frames it lost: the copy holds that newer audio as recorded, and nothing older, which
// no export can take.
TEST (MirrorOfAHistory, ShowsWhatTheFileHoldsAndNotWhatItLost)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirror-history", {});
    constexpr std::int64_t ring = 1 << 20, end = ring + ring / 2;

    history::Header header;
    header.sampleRate = 96000.0;
    header.ringSamples = ring;
    juce::String why;
    auto writer = history::Writer::create (folder, header, why);
    ASSERT_NE (writer, nullptr) << why;

    std::vector<float> frames;
    for (std::int64_t position = 0; position < end; position += frames.size() / 2)
    {
        const auto count = std::min<std::int64_t> (ring / 2, end - position);
        frames.clear();
        for (std::int64_t i = position; i < position + count; ++i)
            frames.insert (frames.end(), { numberedSample (0, i), numberedSample (1, i) });
        ASSERT_TRUE (writer->writeFrames (position, frames.data(), (int) count));
    }

    header.firstPosition = end - ring;
    header.endPosition = end;
    ASSERT_TRUE (writer->writeHeader (header));
    auto reader = history::Reader::open (writer->getFile(), why);
    ASSERT_NE (reader, nullptr) << why;

    // The file loses its frames from three quarters of the ring on: positions ring * 3/4 to ring.
    ASSERT_EQ (::truncate (writer->getFile().getFullPathName().toRawUTF8(), (off_t) (history::audioOffset + ring * 3 / 4 * history::bytesPerFrame)), 0);

    CaptureRing unused;
    RingMirror mirror;
    ASSERT_TRUE (mirror.showHistory (std::move (reader)));
    EXPECT_EQ (mirror.getSampleRate(), 96000.0);
    EXPECT_EQ (mirror.getTotalSamples(), ring);
    EXPECT_EQ (mirror.getWritePosition(), ring / 2);

    while (mirror.fillHistory (unused).has_value())
    {
    }

    EXPECT_FALSE (mirror.isFillingHistory());
    EXPECT_TRUE (mirror.holds (0, (int) ring / 2)) << "the newest half, at indices 0 on";
    EXPECT_FALSE (mirror.holds ((int) ring / 2, 1)) << "older than what the file still gave";

    for (int i = 0; i < ring / 2; i += 997)
    {
        ASSERT_EQ (mirror.getSamples().getSample (0, i), numberedSample (0, ring + i)) << i;
        ASSERT_EQ (mirror.getSamples().getSample (1, i), numberedSample (1, ring + i)) << i;
    }

    writer.reset();
    folder.deleteRecursively();
}
