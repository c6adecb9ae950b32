// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The history kept on disk: what the writer thread puts in the file as the ring records, what
// a reader gets back, how a history ends, and what happens to files that are not whole.

#include "EngineSupport.h"
#include "support/Eventually.h"

#include <cstring>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace quillomat::test
{
namespace
{
    juce::File freshFolder (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {});
    }
} // namespace

class History : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preferencesFile().deleteFile();
        folder = freshFolder ("history");
        create();
    }

    void create()
    {
        // The old engine is destroyed before the new one is made, so its history is closed first;
        // tests that call create() again with another folder rely on this order.
        engine.reset();
        engine = std::make_unique<CaptureEngine> (Settings::preferencesOptions(), folder);
        engine->getHistory().setHostName ("Test Host");
        engine->getHistory().setTrackName ("Guitar");
        // Positions restart at zero with each engine, so `fed` stays equal to the ring's position
        // of the next sample and numberedSample() numbers match what a reader returns.
        fed = 0;
    }

    // Plays the signal (or silence) with the transport running from timeline sample `timelineStart`.
    void play (std::int64_t numSamples, bool silent = false, int blockSize = 4096)
    {
        playHead.playing = true;
        juce::AudioBuffer<float> block (2, blockSize);

        // The last block may be short: 48,000 samples in blocks of 4096 make eleven full blocks
        // and one of 3,944.
        for (std::int64_t done = 0; done < numSamples; done += blockSize)
        {
            const int n = (int) std::min<std::int64_t> (blockSize, numSamples - done);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, silent ? 0.0f : numberedSample (c, fed + i));

            // Sample p of the recording sits at timeline position timelineStart + p, which is what
            // the header's timelineAt() is checked against; with the default 96,000, position
            // 48,000 maps to 144,000.
            playHead.samplePosition = timelineStart + fed;
            engine->record (block.getArrayOfReadPointers(), 2, n, &playHead, rate);
            fed += n;
        }
    }

    // Waits until the file holds all that the ring recorded.
    void waitForTheFile()
    {
        // Done once the writer has stopped, or has caught up to every sample the ring has written;
        // a keeping status with a smaller end means writes are still pending.
        ASSERT_TRUE (eventually ([&]
        {
            const auto status = engine->getHistory().getStatus();
            return status.kind == HistoryRecorder::Status::Kind::stopped
                   || (status.kind == HistoryRecorder::Status::Kind::keeping && status.endPosition == engine->getRing().getWrittenSamples());
        }));
    }

    void prepare (double sampleRate, double seconds = 120.0)
    {
        rate = sampleRate;
        engine->setBufferLengthSeconds (seconds);
        engine->prepare (rate);
    }

    // Checks that a reader gives back the signal at every position it holds.
    static void expectSignal (const history::Reader& reader, std::int64_t from, std::int64_t to, bool silentFrom0 = false)
    {
        std::vector<float> left (4096), right (4096);

        for (auto position = from; position < to; position += 4096)
        {
            const int n = (int) std::min<std::int64_t> (4096, to - position);
            ASSERT_TRUE (reader.readFrames (position, n, left.data(), right.data()));

            for (int i = 0; i < n; ++i)
            {
                const float expectedLeft = silentFrom0 ? 0.0f : numberedSample (0, position + i);
                // The four bytes are compared instead of the floats, so the stored value must be
                // bit-for-bit the one fed, with no tolerance for rounding.
                ASSERT_EQ (std::memcmp (&left[(size_t) i], &expectedLeft, 4), 0) << "position " << position + i;
                const float expectedRight = silentFrom0 ? 0.0f : numberedSample (1, position + i);
                ASSERT_EQ (std::memcmp (&right[(size_t) i], &expectedRight, 4), 0) << "position " << position + i;
            }
        }
    }

    // Each call lists the folder afresh, so an entry's status reflects the files at that moment,
    // live or closed.
    std::vector<history::Entry> entries() const { return history::list (folder); }

    juce::File folder;
    TransportPlayHead playHead;
    std::unique_ptr<CaptureEngine> engine;
    double rate = 48000.0;
    std::int64_t fed = 0;
    // This nonzero default makes a timeline offset distinguishable from the recording's own
    // positions, which start at 0.
    std::int64_t timelineStart = 96000;
};

TEST_F (History, AClosedHistoryHoldsAllItRecordedWithItsRateTimelineAndNames)
{
    prepare (48000.0);
    play (3 * 48000);
    waitForTheFile();

    const auto live = entries();
    ASSERT_EQ (live.size(), 1u);
    EXPECT_EQ (live[0].status, history::Entry::Status::live);

    // Destroying the engine closes its history, which turns the entry from live to closed.
    engine.reset();

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    const auto& entry = kept[0];
    EXPECT_EQ (entry.status, history::Entry::Status::closed);
    EXPECT_EQ (entry.header.sampleRate, 48000.0);
    EXPECT_EQ (entry.header.firstPosition, 0);
    EXPECT_EQ (entry.header.endPosition, 3 * 48000);
    // 96,000 is timelineStart plus position 0; position 48,000 maps to 96,000 + 48,000 = 144,000.
    EXPECT_EQ (entry.header.timelineAt (0), std::optional<std::int64_t> (96000));
    EXPECT_EQ (entry.header.timelineAt (48000), std::optional<std::int64_t> (144000));
    EXPECT_EQ (entry.header.host, "Test Host");
    EXPECT_EQ (entry.header.track, "Guitar");
    EXPECT_LE (entry.header.startedMs, entry.header.lastWrittenMs);

    juce::String why;
    const auto reader = history::Reader::open (entry.file, why);
    ASSERT_NE (reader, nullptr) << why;
    expectSignal (*reader, 0, 3 * 48000);
}

// A play head far beyond any session (a host's bug) costs the history its place on the timeline,
// never the audio.
TEST_F (History, AnAbsurdTimelineIsKeptAsNoneAndTheAudioStays)
{
    // 2^62 is far beyond any real session; the test expects timelineAt() to report nothing while
    // the audio is still kept and readable.
    timelineStart = (std::int64_t) 1 << 62;
    prepare (48000.0);
    play (48000);
    engine.reset();

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    ASSERT_EQ (kept[0].status, history::Entry::Status::closed) << kept[0].why;
    EXPECT_EQ (kept[0].header.timelineAt (0), std::nullopt);

    juce::String why;
    const auto reader = history::Reader::open (kept[0].file, why);
    ASSERT_NE (reader, nullptr) << why;
    expectSignal (*reader, 0, 48000);
}

TEST_F (History, TheFileFollowsTheRingAroundItsEnd)
{
    // At 8000 Hz a 120-second ring holds 960,000 samples.
    prepare (8000.0); // a two-minute ring of 960,000 samples
    const auto ring = (std::int64_t) engine->getRing().getNumSamples();

    for (int step = 0; step < 8; ++step)
    {
        // Each step plays 192,000 samples, so eight steps feed 1,536,000 and the ring wraps; the
        // oldest sample kept is 1,536,000 - 960,000 = 576,000.
        play (ring / 5);
        waitForTheFile();
    }

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0].header.endPosition, fed);
    EXPECT_EQ (kept[0].header.firstPosition, fed - ring);

    juce::String why;
    const auto reader = history::Reader::open (kept[0].file, why);
    ASSERT_NE (reader, nullptr) << why;
    expectSignal (*reader, fed - ring, fed);

    // The timeline reaches the oldest sample still kept.
    EXPECT_EQ (kept[0].header.timelineAt (fed - ring), std::optional<std::int64_t> (timelineStart + fed - ring));
}

TEST_F (History, SilenceTakesNextToNoDiskSpace)
{
    // A 600-second ring at 48 kHz holds 28,800,000 samples, exactly the ten minutes of silence
    // below, so the 4096 loud samples played first are overwritten and only silence remains.
    prepare (48000.0, 600.0);
    play (4096);

    for (int minute = 0; minute < 10; ++minute)
    {
        play (60 * 48000, true);
        waitForTheFile();
    }

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    // bytesOnDisk is the space the file occupies, which is checked against its length in the
    // message; silence must occupy under 1 MiB even though the ring's length is far larger.
    EXPECT_LT (kept[0].bytesOnDisk, 1024 * 1024) << "of a file " << kept[0].file.getSize() << " bytes long";

    juce::String why;
    const auto reader = history::Reader::open (kept[0].file, why);
    ASSERT_NE (reader, nullptr) << why;
    expectSignal (*reader, fed - 48000, fed, true);
}

TEST_F (History, EachRecordingGetsAFileAndTheOneBeforeIsClosedAndKept)
{
    prepare (48000.0);
    play (48000);
    waitForTheFile();
    // clear() starts a new recording, and with it a new file; the previous one is expected to be
    // closed and kept.
    engine->clear();
    play (24000);
    waitForTheFile();

    // The newest entry comes first, so index 0 is the live second recording of 24,000 samples.
    const auto kept = entries(); // newest first
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_EQ (kept[0].status, history::Entry::Status::live);
    EXPECT_EQ (kept[0].header.endPosition, 24000);
    EXPECT_EQ (kept[1].status, history::Entry::Status::closed);
    EXPECT_EQ (kept[1].header.endPosition, 48000);
}

TEST_F (History, TurnedOffNothingIsWrittenAndKeptFilesStay)
{
    prepare (48000.0);
    play (48000);
    waitForTheFile();
    engine->clear(); // the first history is closed and kept

    engine->getSettings().setKeepHistory (false);
    play (48000);
    // Only once the status reads off is it certain the recorder has acted on the setting, so the
    // listing below can show no new file.
    ASSERT_TRUE (eventually ([&] { return engine->getHistory().getStatus().kind == HistoryRecorder::Status::Kind::off; }));

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0].status, history::Entry::Status::closed);
    EXPECT_EQ (kept[0].header.endPosition, 48000);
}

TEST_F (History, AFolderThatCannotBeMadeStopsTheHistoryButNotTheRecording)
{
    // A plain file is put where the history folder's parent should be, so the folder can never be
    // created.
    const auto blocker = freshFolder ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder would go"));
    folder = blocker.getChildFile ("history");
    create();

    prepare (48000.0);
    play (48000);
    ASSERT_TRUE (eventually ([&] { return engine->getHistory().getStatus().kind == HistoryRecorder::Status::Kind::stopped; }));
    // The problem text is expected to name the path that blocked it.
    EXPECT_TRUE (engine->getHistory().getStatus().problem.contains (blocker.getFullPathName())) << engine->getHistory().getStatus().problem;

    play (48000);
    // 96,000 is both 48,000-sample plays: the ring kept recording after the history stopped.
    EXPECT_EQ (engine->getRing().getWrittenSamples(), 96000);
}

// A small file system that fills up: set up by the test list (a tmpfs of its own), absent
// elsewhere.
TEST_F (History, AFullDiskStopsTheHistoryAndKeepsWhatWasWritten)
{
    const char* smallDisk = std::getenv ("QUILLOMAT_SMALL_DISK");

    // Without the variable the test skips, since filling an ordinary disk is not wanted.
    if (smallDisk == nullptr)
        GTEST_SKIP() << "runs on a small file system of its own (QUILLOMAT_SMALL_DISK)";

    folder = juce::File (smallDisk).getChildFile ("history");
    create();
    prepare (48000.0);

    // Plays at most twenty seconds, one at a time, stopping early once the full disk has stopped
    // the history.
    for (int second = 0; second < 20 && engine->getHistory().getStatus().kind != HistoryRecorder::Status::Kind::stopped; ++second)
    {
        play (48000);
        waitForTheFile();
    }

    const auto status = engine->getHistory().getStatus();
    ASSERT_EQ (status.kind, HistoryRecorder::Status::Kind::stopped);
    EXPECT_TRUE (status.problem.contains ("No space left")) << status.problem;
    EXPECT_EQ (engine->getRing().getWrittenSamples(), fed); // the recording went on

    const auto kept = entries();
    ASSERT_EQ (kept.size(), 1u);
    // Whatever the writer managed before the disk filled must be left as a file that is no longer
    // live, and readable up to its recorded end.
    EXPECT_NE (kept[0].status, history::Entry::Status::live);
    EXPECT_GT (kept[0].header.endPosition, 0);

    juce::String why;
    const auto reader = history::Reader::open (kept[0].file, why);
    ASSERT_NE (reader, nullptr) << why;
    expectSignal (*reader, kept[0].header.firstPosition, kept[0].header.endPosition);
}

//==============================================================================
// Files that are not whole: each is refused with a plain reason, or read for what is intact.
TEST_F (History, FilesThatAreNotWholeAreRefusedOrReadForWhatIsIntact)
{
    prepare (8000.0);
    // Three seconds at 8000 Hz give 24,000 samples, the end each intact case below expects.
    play (8000 * 3);
    engine.reset();

    const auto original = entries().at (0).file;
    juce::MemoryBlock good;
    ASSERT_TRUE (original.loadFileAsData (good));

    using Mutate = std::function<void (juce::MemoryBlock&)>;

    // Both header slots rewritten as given, with a valid checksum.
    auto withHeader = [&] (std::function<void (history::Header&)> change) -> Mutate
    {
        return [change] (juce::MemoryBlock& bytes)
        {
            for (int slot = 0; slot < 2; ++slot)
            {
                std::string why;
                // Each header slot is decoded from its own offset; a slot that fails to decode
                // fails the test, since it comes from a whole file.
                auto header = history::decodeHeader (static_cast<std::uint8_t*> (bytes.getData()) + slot * history::slotBytes, history::slotBytes, why);
                ASSERT_TRUE (header.has_value()) << why;
                change (*header);
                const auto encoded = history::encodeHeader (*header);
                bytes.copyFrom (encoded.data(), slot * history::slotBytes, encoded.size());
            }
        };
    };

    // Unlike withHeader, this writes a raw 4-byte value at a byte offset without recomputing any
    // checksum, in the first slot only or in both.
    auto setWord = [] (int offset, std::uint32_t value, bool bothSlots) -> Mutate
    {
        return [=] (juce::MemoryBlock& bytes)
        {
            for (int slot = 0; slot < (bothSlots ? 2 : 1); ++slot)
                bytes.copyFrom (&value, slot * history::slotBytes + offset, 4);
        };
    };

    // Frames take 8 bytes each, two floats, so a size of audioOffset + 30,000 * 8 still holds all
    // 24,000 recorded frames and is read, while audioOffset + 100 * 8 ends before the newest frame
    // and is refused; a single damaged slot is read from the other.
    const struct
    {
        const char* name;
        Mutate mutate;
        const char* refusal; // none: read, for what is intact
        std::int64_t first, end;
    } cases[] = {
        { "empty", [] (juce::MemoryBlock& b) { b.setSize (0); }, "cut short", 0, 0 },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (20000); }, "cut short", 0, 0 },
        { "another version", setWord (8, 7, true), "another version", 0, 0 },
        { "not a history", setWord (0, 0x46464952, true), "not a Quillomat history", 0, 0 },
        { "both headers damaged", setWord (400, 0xdeadbeef, true), "damaged", 0, 0 },
        { "one header torn", setWord (400, 0xdeadbeef, false), nullptr, 0, 24000 },
        { "a huge ring", withHeader ([] (history::Header& h) { h.ringSamples = (std::int64_t) 1 << 60; }), "values no recording has", 0, 0 },
        { "a negative first position", withHeader ([] (history::Header& h) { h.firstPosition = -5; }), "values no recording has", 0, 0 },
        { "an end before the first", withHeader ([] (history::Header& h) { h.endPosition = h.firstPosition - 1; }), "values no recording has", 0, 0 },
        { "more than a ring held", withHeader ([] (history::Header& h) { h.endPosition = h.firstPosition + h.ringSamples + 1; }), "values no recording has", 0, 0 },
        { "a rate that is no number", withHeader ([] (history::Header& h) { h.sampleRate = std::nan (""); }), "values no recording has", 0, 0 },
        { "countless points", setWord (80, 0xffffffffu, true), "damaged", 0, 0 },
        { "the ring's unused end cut", [] (juce::MemoryBlock& b) { b.setSize ((size_t) (history::audioOffset + 30000 * 8)); }, nullptr, 0, 24000 },
        { "audio cut before the newest", [] (juce::MemoryBlock& b) { b.setSize ((size_t) (history::audioOffset + 100 * 8)); }, "cut short", 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto bytes = good;
        c.mutate (bytes);
        // Every case writes to the same file in the temporary folder, named with the history
        // suffix, and deletes it at the end of its round.
        const auto file = freshFolder ("hostile").getSiblingFile ("hostile" + juce::String (history::fileSuffix));
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary).write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());

        juce::String why;
        const auto reader = history::Reader::open (file, why);

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (reader, nullptr) << c.name;
            EXPECT_TRUE (why.contains (c.refusal)) << c.name << ": " << why;
        }
        else
        {
            ASSERT_NE (reader, nullptr) << c.name << ": " << why;
            EXPECT_EQ (reader->getHeader().firstPosition, c.first) << c.name;
            EXPECT_EQ (reader->getHeader().endPosition, c.end) << c.name;
            expectSignal (*reader, c.first, c.end);
        }

        file.deleteFile();
    }
}

// A symbolic link, a named pipe and a dot-file all carry the history suffix; only the regular,
// visible file is expected in the listing, marked unreadable, with the suffix dropped from its id.
TEST_F (History, ListingPassesOverLinksPipesAndHiddenFiles)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = freshFolder ("elsewhere");
    ASSERT_TRUE (target.replaceWithText ("x"));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), folder.getChildFile ("link.qhist").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.qhist").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile (".hidden.qhist").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("junk.qhist").replaceWithText ("not a history"));

    const auto listed = entries();
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].id, "junk");
    EXPECT_EQ (listed[0].status, history::Entry::Status::unreadable);

    // Removing through the link is refused, and the file it points to is left in place.
    EXPECT_FALSE (history::remove (folder.getChildFile ("link.qhist")));
    EXPECT_TRUE (target.existsAsFile());
}

//==============================================================================
TEST_F (History, PruningDropsOldAndOldestBeyondTheTotalButNeverALiveOne)
{
    // One day in milliseconds, the unit of startedMs and lastWrittenMs.
    const auto day = (std::int64_t) 24 * 3600 * 1000;
    const auto now = juce::Time::currentTimeMillis();
    // Enough floats for 65,536 two-channel frames, 512 KiB of audio at 8 bytes a frame.
    std::vector<float> loud (2 * 65536, 0.25f);

    // A closed history of 512 KiB of audio, last written `age` ago.
    auto makeHistory = [&] (std::int64_t age, bool keepOpen) -> std::unique_ptr<history::Writer>
    {
        history::Header header;
        header.sampleRate = 48000.0;
        header.ringSamples = 48000 * 120;
        header.startedMs = header.lastWrittenMs = now - age;
        juce::String why;
        auto writer = history::Writer::create (folder, header, why);
        EXPECT_NE (writer, nullptr) << why;
        EXPECT_TRUE (writer->writeFrames (0, loud.data(), 65536));
        header.endPosition = 65536;
        header.state = keepOpen ? history::Header::State::recording : history::Header::State::closed;
        EXPECT_TRUE (writer->writeHeader (header));
        // The file's modification time is set to the same age, in seconds, as the header's
        // lastWrittenMs.
        const struct utimbuf times { (time_t) ((now - age) / 1000), (time_t) ((now - age) / 1000) };
        ::utime (writer->getFile().getFullPathName().toRawUTF8(), &times);
        // Only the writer for a live history is handed back and kept open; for the others it is
        // dropped here.
        return keepOpen ? std::move (writer) : nullptr;
    };

    const auto live = makeHistory (30 * day, true);
    makeHistory (8 * day, false);
    makeHistory (3 * day, false);
    makeHistory (2 * day, false);
    makeHistory (1 * day, false);

    history::prune (folder, 7, (std::int64_t) 1 << 40, now);
    // With a limit of 2^40 bytes only age matters: the 8-day-old history is past the 7-day limit
    // and goes, and the 30-day-old live one stays.
    auto kept = entries();
    ASSERT_EQ (kept.size(), 4u) << "the 8-day-old one goes, the live one stays";

    // Four of 544 KiB each: a total of 1,800 KiB keeps the newest two and the live one.
    history::prune (folder, 7, 1800 * 1024, now);
    // Four files of 544 KiB total 2,176 KiB, above 1,800; dropping the oldest closed one, 3 days
    // old, leaves 1,632 KiB, while the live one is never a candidate.
    kept = entries();
    ASSERT_EQ (kept.size(), 3u);
    EXPECT_EQ (kept[0].header.lastWrittenMs, now - day);
    EXPECT_EQ (kept[1].header.lastWrittenMs, now - 2 * day);
    EXPECT_EQ (kept[2].status, history::Entry::Status::live);

    // A history that is still being written cannot be removed; a closed one can.
    EXPECT_FALSE (history::remove (live->getFile()));
    EXPECT_TRUE (history::remove (kept[0].file));
}

} // namespace quillomat::test

namespace quillomat::test
{

// Random damage to a real history, many times over: every file is refused with a reason or read
// within what its header and its size allow, and nothing it says sends a read astray.
TEST_F (History, RandomlyDamagedHistoriesAreRefusedOrReadWithinTheirBounds)
{
    prepare (8000.0);
    play (8000);
    engine.reset();

    juce::MemoryBlock good;
    ASSERT_TRUE (entries().at (0).file.loadFileAsData (good));
    // 8,000 frames of 8 bytes follow audioOffset; the rest of the ring was never written.
    good.setSize ((size_t) history::audioOffset + 8000 * 8); // the ring's unused end is not needed

    // The seed is random each run and printed with every failure, so a failing round can be
    // repeated with the same damage.
    const auto seed = (unsigned) juce::Random::getSystemRandom().nextInt();
    std::mt19937 rng (seed);
    const auto file = freshFolder ("damaged").getSiblingFile ("damaged.qhist");
    // One float more than the 8,192-frame read below, so the one-frame-too-long read at the end
    // has room.
    std::vector<float> left (8193), right (8193);
    int read = 0;

    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        auto* raw = static_cast<std::uint8_t*> (bytes.getData());

        // Bytes flipped in the header slots, and sometimes the file cut anywhere.
        for (int flips = 1 + (int) (rng() % 8); flips > 0; --flips)
            raw[rng() % (std::uint32_t) history::audioOffset] = (std::uint8_t) rng();

        if (rng() % 4 == 0)
        {
            // The cut length is below the current size, so it may be zero; raw is fetched again
            // because resizing can move the data.
            bytes.setSize (rng() % bytes.getSize());
            raw = static_cast<std::uint8_t*> (bytes.getData());
        }

        // Sometimes a slot made whole again, so that damaged values get past the checksum.
        if (rng() % 2 == 0 && bytes.getSize() >= (size_t) history::slotBytes)
        {
            const int slot = (int) (rng() % 2);
            std::string why;

            // Slot 1 is only repaired when the file, after any cut, still holds all of it.
            if (bytes.getSize() >= (size_t) (slot + 1) * history::slotBytes)
            {
                const auto put = [&] (int offset, std::int64_t value) { std::memcpy (raw + slot * history::slotBytes + offset, &value, 8); };
                // One of the four 8-byte words at offsets 40, 48, 56 or 64 gets a random signed
                // value, possibly very large or negative.
                put (40 + 8 * (int) (rng() % 4), (std::int64_t) rng() - (std::int64_t) rng() * (std::int64_t) rng());
                const auto checksum = [&]
                {
                    // The word at offset 12 bounds how many bytes of the slot are hashed, capped
                    // at the slot's size, so a damaged count cannot run past it.
                    std::uint32_t used;
                    std::memcpy (&used, raw + slot * history::slotBytes + 12, 4);
                    std::uint64_t hash = 14695981039346656037ull;

                    for (std::uint32_t i = 0; i < std::min<std::uint32_t> (used, history::slotBytes); ++i)
                        if (i < 88 || i >= 96)
                            hash = (hash ^ raw[slot * history::slotBytes + i]) * 1099511628211ull;

                    return hash;
                }();
                std::memcpy (raw + slot * history::slotBytes + 88, &checksum, 8);
            }
        }

        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc).write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());

        juce::String why;
        const auto reader = history::Reader::open (file, why);

        if (reader == nullptr)
        {
            // A refusal must always come with a reason.
            ASSERT_TRUE (why.isNotEmpty()) << "seed " << seed << " round " << round;
            continue;
        }

        const auto& header = reader->getHeader();
        ASSERT_LE (header.firstPosition, header.endPosition) << "seed " << seed;
        // Whatever a file claims, an accepted header keeps its first position at or before its end
        // and never holds more than a ring.
        ASSERT_LE (header.lengthInFrames(), header.ringSamples) << "seed " << seed;

        // What it holds, read at its newest end; a read beyond the file fails rather than strays.
        const int n = (int) std::min<std::int64_t> (8192, header.lengthInFrames());
        // A read may fail if the file holds less audio than its header claims; only reads that
        // succeed are counted.
        const bool whole = reader->readFrames (header.endPosition - n, n, left.data(), right.data());
        read += whole ? 1 : 0;
        // One frame beyond the newest must always fail, never return data from outside the
        // recording.
        EXPECT_FALSE (reader->readFrames (header.endPosition - n, n + 1, left.data(), right.data())) << "seed " << seed;
    }

    std::cout << "seed " << seed << ": " << read << " of 3000 damaged histories were read" << std::endl;
}

} // namespace quillomat::test
