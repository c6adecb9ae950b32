// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What is saved is what was played: a take longer than the ring keeps all the ring holds of it,
// a take keeps the rate it was recorded at, a new take never gets an older take's file, and a
// take's file is counted as saved only when it is whole on the disk, made new by us: never
// through a link, never over another save's file.

#include "ExportSupport.h"
#include "ui/TakeExporter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <thread>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
bool isRoot() { return geteuid() == 0; }

// A loud value for each stream sample, distinct across 400,000 of them, and a whole number of
// 2^-22 steps, which every reader (sox among them) carries exactly.
float distinctLoud (int channel, int index)
{
    const float v = 0.125f + (float) (index % 400'000) / (float) (1 << 22);
    return channel == 0 ? v : -v;
}

// Interleaved stereo samples of f for stream samples first..last.
std::vector<float> streamSamples (const SampleFunction& f, std::int64_t first, std::int64_t last)
{
    std::vector<float> out;

    for (auto i = first; i <= last; ++i)
        out.insert (out.end(), { f (0, (int) i), f (1, (int) i) });

    return out;
}

// How many samples differ, and where the first one does.
juce::String differences (const std::vector<float>& got, const std::vector<float>& want)
{
    if (got.size() != want.size())
        return juce::String ((int) got.size()) + " samples, not " + juce::String ((int) want.size());

    int count = 0, first = -1;

    for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp (&got[i], &want[i], sizeof (float)) != 0 && count++ == 0)
            first = (int) i;

    return count == 0 ? juce::String() : juce::String (count) + " samples differ, the first at " + juce::String (first);
}

class WholeTakes : public Export
{
protected:
    // A new instance with its window open, its takes going into the test's folder.
    void fresh (double rate)
    {
        restart();
        processor->getEngine().getSettings().setTakesFolder (folder);
        streamIndex = 0;
        prepare (rate);
        open();
    }

    juce::String said() { return editor->getStatus().isVisible() ? editor->getStatus().getMessage() : juce::String(); }
};

//==============================================================================
// A take of half a ring up to more than three rings, with the transport and by sound: what the
// window selects and exports is all of the take the ring still holds, bit for bit, up to the
// 20 ms the window leaves out at a take's end.
TEST_F (WholeTakes, ATakeLongerThanTheRingKeepsAllOfItThatTheRingHolds)
{
    constexpr double rate = 1000.0; // a two-minute ring of 120,000 samples
    constexpr int ring = 120'000, lead = 1000, endTrim = 20, silenceTimeout = 100;

    for (const bool byTransport : { true, false })
    {
        for (const double rings : { 0.5, 1.0, 1.25, 2.0, 3.1 })
        {
            const auto name = juce::String (byTransport ? "transport take of " : "sound take of ") + juce::String (rings) + " rings";
            fresh (rate);
            ASSERT_EQ (ringSize(), ring);

            const int length = (int) std::lround (rings * ring);
            feedWhileTicking (lead, constant (0.0f));
            playHead.playing = byTransport;
            feedWhileTicking (length, distinctLoud);

            // A transport take ends with its stop block; a sound take a tenth of a second into
            // the silence after it.
            playHead.playing = false;
            feed (byTransport ? 1 : silenceTimeout, constant (0.0f), silenceTimeout);
            tick();

            const std::int64_t takeEnd = lead + length + (byTransport ? 1 : 0); // a quiet stop block ends after itself
            const auto written = processor->getEngine().getRing().getWrittenSamples();
            const auto first = std::max ((std::int64_t) lead, written - ring);
            const auto last = takeEnd - 1 - endTrim;

            ASSERT_TRUE (view().getSelection().exists) << name;
            const auto file = exportSelection();
            ASSERT_TRUE (file.existsAsFile()) << name;

            const auto read = readWithSox (file);
            EXPECT_EQ (read.frames, last - first + 1) << name;
            EXPECT_EQ (differences (read.samples, streamSamples (distinctLoud, first, last)), "") << name;
        }
    }
}

// The host prepares again at another rate while the view holds a take: the take is still the
// audio recorded at the first rate, and its file says so.
TEST_F (WholeTakes, ATakeKeepsTheRateItWasRecordedAt)
{
    recordTake (48000.0, 1000, 24'000);
    prepare (96000.0);
    tick();

    ASSERT_TRUE (view().getSelection().exists);
    const auto file = dragOut();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (readWithSox (file).rate, 48000);
}

// A take with the same timing as one saved before, in a ring the host has cleared since (an
// offline bounce, a deactivation), is a new take with a file of its own.
TEST_F (WholeTakes, ANewTakeWithAnOldTakesTimingGetsAFileOfItsOwn)
{
    recordTake (48000.0, 1000, 24'000);
    const auto first = dragOut();
    ASSERT_TRUE (first.existsAsFile());

    prepare (48000.0); // the same rate: the ring is cleared
    editor->getViewHold().release();
    tick();

    const auto negated = [] (int channel, int index) { return -takeSample (channel, index); };
    feedWhileTicking (1000, constant (0.0f));
    playHead.playing = true;
    feedWhileTicking (24'000, negated);
    playHead.playing = false;
    feed (1, constant (0.0f));
    tick();

    const auto second = dragOut();
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (second, first);

    const auto samples = readWithSox (second).samples;
    ASSERT_FALSE (samples.empty());

    for (size_t i = 0; i < samples.size(); i += 2)
        ASSERT_LT (samples[i], 0.0f) << "frame " << i / 2 << " is not the new take's";
}

// A take's file is handed out again for the same selection only while it is as it was written:
// one removed and replaced by another file under its name (another instance's take), or changed
// in place, is left alone, and the take is written anew.
TEST_F (WholeTakes, ATakesFileChangedSinceItWasWrittenIsNotHandedOutAgain)
{
    recordTake (48000.0, 1000, 24'000);
    const auto first = dragOut();
    ASSERT_TRUE (first.existsAsFile());
    const auto frames = readWithSox (first).frames;
    EXPECT_EQ (dragOut(), first);

    ASSERT_TRUE (first.deleteFile());
    ASSERT_TRUE (first.replaceWithText ("another take"));
    const auto second = dragOut();
    EXPECT_NE (second, first);
    EXPECT_EQ (first.loadFileAsString(), "another take");

    const auto size = second.getSize();
    ASSERT_TRUE (second.appendText ("changed"));
    const auto third = dragOut();
    EXPECT_NE (third, second);
    EXPECT_EQ (second.getSize(), size + 7);

    for (const auto& file : { second, third })
        EXPECT_EQ (readWithSox (file).frames, frames) << file.getFileName();
}

// A transport start and stop that reach the window in the same tick (an offline bounce, or a
// window that was busy): the take is held, and the start, older than the take, lets nothing go.
TEST_F (WholeTakes, ATakeStartedAndStoppedWithinOneTickStaysHeld)
{
    prepare (48000.0);
    open();
    feedWhileTicking (4800, constant (0.0f));

    playHead.playing = true;
    feed (24'000, takeSample);
    playHead.playing = false;
    feed (512, constant (0.0f));
    tick (3);

    EXPECT_TRUE (view().getSelection().exists);
    EXPECT_TRUE (view().isHeld());
    EXPECT_TRUE (processor->getEngine().getTakes().isFrozen());
}

//==============================================================================
// A disk that fills up in a take's last bytes (the end of a WAV's data chunk, a FLAC's last
// frames, which go out only as the file closes) never leaves a short file counted as saved: the
// take goes into the temporary folder whole, and where that is full too, the window says the
// take could not be written.
TEST_F (WholeTakes, ADiskThatFillsInATakesLastBytesNeverCountsItAsSaved)
{
    if (! isRoot())
        GTEST_SKIP() << "full disks need a small file system, which needs root";

    constexpr juce::int64 page = 4096;

    for (const auto format : { TakeFormat::wavFloat32, TakeFormat::wav24, TakeFormat::wav16, TakeFormat::flac24 })
    {
        const auto name = juce::String (infoOf (format).name.data(), infoOf (format).name.size());
        fresh (48000.0);
        processor->getEngine().getSettings().setTakeFormat (format);
        feedWhileTicking (60'000, takeSample);

        // A take whose file ends a little way into a page, written where there is room.
        int last = 40'000;
        juce::File whole;

        for (;; ++last)
        {
            whole = exportOf (0, last);
            ASSERT_TRUE (whole.existsAsFile()) << name;

            if (const auto tail = whole.getSize() % page; tail > 0 && tail < page / 2)
                break;
        }

        // The takes folder holds every page of it but the last.
        const auto full = folder.getChildFile ("full");
        SmallFileSystem disk (full, false, whole.getSize() / page * page);
        ASSERT_TRUE (disk.isMounted()) << name;
        processor->getEngine().getSettings().setTakesFolder (full);

        const auto file = exportOf (0, last);
        EXPECT_EQ (file.getParentDirectory(), folder) << name << ": the temporary folder";
        EXPECT_EQ (file.getSize(), whole.getSize()) << name;
        EXPECT_EQ (readWithSox (file).frames, last + 1) << name;
        EXPECT_TRUE (full.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << name;

        // With the temporary folder full as well, nothing is saved, and the window says so.
        const auto fullTemporary = folder.getChildFile ("full-tmp");
        SmallFileSystem temporaryDisk (fullTemporary, false, whole.getSize() / page * page);
        ASSERT_TRUE (temporaryDisk.isMounted()) << name;
        setenv ("TMPDIR", fullTemporary.getFullPathName().toRawUTF8(), 1);
        view().getSelectionLayer().select (0, last + 4000); // a longer take, which fits in neither

        editor->getTakeFiles().actOnSelection (quillomat::TakeFiles::Action::save);
        EXPECT_EQ (said(), "The take could not be written") << name;
        EXPECT_TRUE (full.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << name;
        EXPECT_TRUE (fullTemporary.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << name;
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }
}

// Links where a take would be written, in the takes folder and in the temporary folder, are
// left as they are: neither followed (their targets are never made) nor removed, even where
// their targets could not be made. The take goes under the next free name.
TEST_F (WholeTakes, ALinkWhereATakeWouldGoIsNeitherFollowedNorRemoved)
{
    fresh (48000.0);
    feedWhileTicking (60'000, takeSample);

    const auto elsewhere = folder.getChildFile ("elsewhere");
    const auto target = elsewhere.getChildFile ("target.wav");
    const auto unmakeable = folder.getChildFile ("missing/target.wav");
    elsewhere.createDirectory();

    const auto links = [&] (const juce::File& in)
    {
        in.createDirectory();
        const auto first = in.getChildFile ("QuillomatExport.wav"), second = in.getChildFile ("QuillomatExport2.wav");
        EXPECT_EQ (symlink (target.getFullPathName().toRawUTF8(), first.getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (symlink (unmakeable.getFullPathName().toRawUTF8(), second.getFullPathName().toRawUTF8()), 0);
        return std::pair (first, second);
    };

    const auto takes = folder.getChildFile ("takes");
    const auto [takesLink, takesLink2] = links (takes);
    processor->getEngine().getSettings().setTakesFolder (takes);

    const auto file = exportOf (0, 47'999);
    EXPECT_EQ (file, takes.getChildFile ("QuillomatExport3.wav"));
    EXPECT_EQ (readWithSox (file).frames, 48'000);

    // The temporary folder, when the takes folder cannot be written.
    const auto temporary = folder.getChildFile ("tmp");
    const auto [temporaryLink, temporaryLink2] = links (temporary);
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    const auto blocked = folder.getChildFile ("blocked");
    blocked.replaceWithText ("a file where the folder should be");
    processor->getEngine().getSettings().setTakesFolder (blocked.getChildFile ("takes"));

    const auto fallback = exportOf (0, 47'998);
    EXPECT_EQ (fallback, temporary.getChildFile ("QuillomatExport3.wav"));
    EXPECT_EQ (readWithSox (fallback).frames, 47'999);

    for (const auto& link : { takesLink, takesLink2, temporaryLink, temporaryLink2 })
        EXPECT_TRUE (link.isSymbolicLink()) << link.getFullPathName();

    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (unmakeable.getParentDirectory().exists());
    EXPECT_TRUE (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

// Two saves at the same moment (two instances, or two processes) write two files, each whole
// and each holding its own take.
TEST_F (WholeTakes, TwoSavesAtOnceWriteTwoWholeFiles)
{
    constexpr int frames = 20'000;
    std::array<std::vector<float>, 2> audio;

    for (auto& channel : audio)
        channel.resize (frames);

    for (int i = 0; i < frames; ++i)
    {
        audio[0][(size_t) i] = takeSample (0, i);
        audio[1][(size_t) i] = -takeSample (0, i);
    }

    std::array<TakeExporter::Take, 2> takes;

    for (size_t t = 0; t < takes.size(); ++t)
    {
        takes[t].channels = { audio[t].data(), audio[t].data() };
        takes[t].numChannels = 2;
        takes[t].firstLength = frames;
        takes[t].sampleRate = 48000.0;
    }

    for (int round = 0; round < 16; ++round)
    {
        std::array<std::optional<juce::File>, 2> files;
        std::latch bothReady (2);
        std::vector<std::thread> savers;

        for (size_t t = 0; t < takes.size(); ++t)
            savers.emplace_back (
                [&, t]
                {
                    bothReady.arrive_and_wait();
                    files[t] = TakeExporter::write (takes[t], folder);
                });

        for (auto& saver : savers)
            saver.join();

        ASSERT_TRUE (files[0].has_value() && files[1].has_value()) << "round " << round;
        ASSERT_NE (*files[0], *files[1]) << "round " << round;

        for (size_t t = 0; t < takes.size(); ++t)
        {
            const auto samples = samplesOf (*files[t], frames);
            ASSERT_EQ (samples.size(), (size_t) frames * 2) << "round " << round;
            EXPECT_EQ (samples[2 * 1000], audio[t][1000]) << "round " << round << ": the file holds the other take";
            EXPECT_EQ (samples[2 * (frames - 1)], audio[t][(size_t) frames - 1]) << "round " << round;
        }
    }
}


// What JUCE's own WAV writer makes of samples, with silence for what is not a number, as the
// integer formats hold it; its Broadcast Wave chunk from the metadata given.
juce::MemoryBlock wavByJuce (const std::vector<std::vector<float>>& channels, double rate, int bits,
                             const juce::StringPairArray& metadata)
{
    juce::MemoryBlock file;
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::MemoryOutputStream> (file, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, metadata, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    std::vector<std::vector<float>> numbers (channels);
    std::vector<const float*> pointers;

    for (auto& channel : numbers)
    {
        std::replace_if (channel.begin(), channel.end(), [] (float s) { return std::isnan (s); }, 0.0f);
        pointers.push_back (channel.data());
    }

    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) numbers[0].size());
    writer.reset();
    return file;
}

// An integer WAV holds, byte for byte, what JUCE's own writer makes of the take's samples: its
// header, its Broadcast Wave chunk and the padding of an odd length included, in each channel
// mode, across the ring's end and over more than one chunk, with samples that are not numbers,
// past full scale, or on full scale.
TEST_F (WholeTakes, AnIntegerWavIsByteForByteWhatJucesOwnWriterMakesOfTheTake)
{
    constexpr int ringFrames = 140'003;
    const float belowOne = std::nextafter (1.0f, 0.0f);
    const float oddities[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0f, -1.0f, 1.5f, -0.0f, 1.0e-40f,
                               belowOne, -belowOne, 0.5f, -0.5f, std::nextafter (0.5f, 1.0f), -std::nextafter (0.5f, 1.0f),
                               1.0f / 65536.0f, -3.0f / 131072.0f };
    std::array<std::vector<float>, 2> ring;
    std::uint32_t noise = 1;

    for (auto& channel : ring)
        for (int i = 0; i < ringFrames; ++i)
        {
            noise = noise * 1'664'525u + 1'013'904'223u;
            channel.push_back (i % 997 < (int) std::size (oddities) ? oddities[i % 997] : (float) (std::int32_t) noise / 2'000'000'000.0f);
        }

    struct Case
    {
        TakeFormat format;
        int numChannels;
        ChannelMode mode;
        int firstStart, firstLength, secondLength;
        std::optional<std::int64_t> timelineStart;
    };

    const Case cases[] = {
        { TakeFormat::wav24, 2, ChannelMode::stereo, 40'000, 100'003, 69'000, 48'000 }, // across the end, three chunks
        { TakeFormat::wav16, 2, ChannelMode::stereo, 0, 65'536, 0, std::nullopt },      // one whole chunk
        { TakeFormat::wav24, 1, ChannelMode::stereo, 5, 3, 0, std::nullopt },           // nine bytes: padded
        { TakeFormat::wav24, 2, ChannelMode::mid, 139'000, 1'003, 70'000, 0 },          // one channel, odd
        { TakeFormat::wav16, 2, ChannelMode::side, 900, 65'537, 0, 123'456'789 },
        { TakeFormat::wav16, 1, ChannelMode::side, 0, 1'001, 0, std::nullopt },         // silence
        { TakeFormat::wav16, 2, ChannelMode::mid, 3, 70'001, 0, std::nullopt },         // one channel, odd: padded
        { TakeFormat::wav24, 1, ChannelMode::mid, 10, 1, 0, 5 },
    };

    for (const auto& c : cases)
    {
        const juce::String name = juce::String (infoOf (c.format).bitsPerSample) + "-bit, " + juce::String (c.numChannels)
                                  + " channels in, mode " + juce::String ((int) c.mode) + ", " + juce::String (c.firstLength + c.secondLength)
                                  + " frames";
        TakeExporter::Take take;
        take.channels = { ring[0].data(), ring[(size_t) c.numChannels - 1].data() };
        take.numChannels = c.numChannels;
        take.firstStart = c.firstStart;
        take.firstLength = c.firstLength;
        take.secondLength = c.secondLength;
        take.channelMode = c.mode;
        take.sampleRate = 44100.0;
        take.format = c.format;
        take.timelineStart = c.timelineStart;

        const auto file = TakeExporter::write (take, folder);
        ASSERT_TRUE (file.has_value()) << name;

        // The samples the take's mode makes of the ring's frames.
        std::vector<std::vector<float>> samples ((size_t) take.getNumOutputChannels());

        for (int i = 0; i < take.getNumFrames(); ++i)
        {
            const int at = i < c.firstLength ? c.firstStart + i : i - c.firstLength;
            const float l = ring[0][(size_t) at], r = ring[(size_t) c.numChannels - 1][(size_t) at];
            const float side = c.numChannels == 1 ? 0.0f : (l - r) * 0.5f;

            if (c.mode == ChannelMode::mid)
                samples[0].push_back (c.numChannels == 1 ? l : (l + r) * 0.5f);
            else
                for (size_t ch = 0; ch < samples.size(); ++ch)
                    samples[ch].push_back (c.mode == ChannelMode::side ? side : ch == 0 ? l : r);
        }

        // The Broadcast Wave chunk as the file has it (its date and time among it), given back to
        // JUCE's writer; none when the file has none.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file->createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->metadataValues.getValue (juce::WavAudioFormat::bwavTimeReference, "none"),
                   c.timelineStart.has_value() ? juce::String (*c.timelineStart) : "none")
            << name;

        juce::MemoryBlock written;
        ASSERT_TRUE (file->loadFileAsData (written)) << name;
        const auto wanted = wavByJuce (samples, take.sampleRate, infoOf (c.format).bitsPerSample, reader->metadataValues);
        ASSERT_EQ (written.getSize(), wanted.getSize()) << name;
        EXPECT_TRUE (written == wanted) << name;
        file->deleteFile();
    }
}

} // namespace
