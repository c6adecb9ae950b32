// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Dragging the take out as a WAV file, checked with an independent reader (sox).

#include "EditorSupport.h"

#include <cstring>
#include <vector>

using namespace quillomat::test;

namespace
{
// What sox makes of a file: its header fields and its samples, interleaved.
struct SoxView
{
    int rate = 0, channels = 0;
    juce::int64 frames = 0;
    juce::String encoding;
    std::vector<float> samples;
};

juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    return process.readAllProcessOutput().trim();
}

SoxView readWithSox (const juce::File& file)
{
    const auto path = file.getFullPathName();
    SoxView view;
    view.rate = run ({ "soxi", "-r", path }).getIntValue();
    view.channels = run ({ "soxi", "-c", path }).getIntValue();
    view.frames = run ({ "soxi", "-s", path }).getLargeIntValue();
    view.encoding = run ({ "soxi", "-e", path });

    juce::ChildProcess decode;
    if (decode.start (juce::StringArray { "sox", path, "-t", "f32", "-" }, juce::ChildProcess::wantStdOut))
    {
        juce::MemoryBlock raw;
        char buffer[65536];

        for (int n; (n = decode.readProcessOutput (buffer, sizeof (buffer))) > 0;)
            raw.append (buffer, (size_t) n);

        view.samples.resize (raw.getSize() / sizeof (float));
        std::memcpy (view.samples.data(), raw.getData(), view.samples.size() * sizeof (float));
    }

    return view;
}

// Distinct, exactly representable values on each channel.
float takeSample (int channel, int index)
{
    const float v = (float) (index % 4000 + 1) / 8192.0f;
    return channel == 0 ? v : -0.5f * v;
}

class Export : public EditorTest
{
protected:
    // Each test exports into an empty temporary folder of its own.
    void SetUp() override
    {
        originalTmp = juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp");
        folder = juce::File (originalTmp).getNonexistentChildFile ("export", {});
        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        EditorTest::SetUp();
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        setenv ("TMPDIR", originalTmp.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::String originalTmp;
    juce::File folder;

    // Plays a take of numSamples after lead quiet samples with the transport stopped, stops,
    // and lets the window's next tick select and hold it.
    void recordTake (double rate, int lead, int numSamples)
    {
        prepare (rate);
        open();
        feedWhileTicking (lead, constant (0.0f));
        playHead.playing = true;
        feedWhileTicking (numSamples, takeSample);
        playHead.playing = false;
        feed (1, constant (0.0f));
        tick();
    }

    // Presses on the selection and drags: the window writes the file and starts the drag.
    juce::File dragOut()
    {
        auto in = inspect();
        const auto area = editor->getWaveformBounds();
        const auto onSelection = juce::Point<int> (area.getX() + in.selectionPixels().getX() + in.selectionPixels().getWidth() / 2, 100);
        Mouse mouse (*editor);
        mouse.down (onSelection);
        mouse.dragTo (onSelection + juce::Point<int> (40, 10));
        mouse.up (onSelection + juce::Point<int> (40, 10));
        EXPECT_FALSE (in.exportDragArmed());
        return editor->getLastExportFile();
    }

    // The samples fed at ring indices first..last (inclusive, around the ring's end), in a
    // channel mode, as the file should hold them interleaved.
    std::vector<float> expected (std::int64_t first, std::int64_t last, int ring, int mode)
    {
        std::vector<float> out;

        for (auto i = first;; i = (i + 1) % ring)
        {
            // Ring index i holds stream sample i, or i + ring once the ring has wrapped.
            const int stream = (int) (i < first ? i + ring : i);
            const float l = takeSample (0, stream), r = takeSample (1, stream);

            if (mode == quillomat::channelModeMid)
                out.push_back ((l + r) * 0.5f);
            else if (mode == quillomat::channelModeSide)
                out.insert (out.end(), 2, (l - r) * 0.5f);
            else
                out.insert (out.end(), { l, r });

            if (i == last)
                break;
        }

        return out;
    }
};

// The whole road of a take: transport start, audio, stop; the next tick selects it trimmed
// and holds the view; a press on the selection and a drag write the WAV in each channel
// mode; the next start lets go.
TEST_F (Export, ATakeIsSelectedAndDraggedOutInEachChannelMode)
{
    recordTake (48000.0, 1000, 48000);
    auto in = inspect();
    ASSERT_TRUE (in.hasSelection());
    ASSERT_TRUE (processor->isFrozen());
    EXPECT_EQ (in.selectionStart(), 1000);
    EXPECT_EQ (in.selectionEnd(), 1000 + 48000 + 1 - 1 - 960);
    const auto frames = in.selectionEnd() - in.selectionStart() + 1;

    const std::tuple<juce::Button*, int, int> modes[] = {
        { &in.stereoButton(), quillomat::channelModeStereo, 2 },
        { &in.midButton(), quillomat::channelModeMid, 1 },
        { &in.sideButton(), quillomat::channelModeSide, 2 },
    };

    for (const auto& [button, mode, channels] : modes)
    {
        if (! button->getToggleState())
            click (*button);

        const auto file = dragOut();
        ASSERT_TRUE (file.existsAsFile()) << mode;

        const auto wav = readWithSox (file);
        EXPECT_EQ (wav.rate, 48000) << mode;
        EXPECT_EQ (wav.channels, channels) << mode;
        EXPECT_EQ (wav.frames, frames) << mode;
        EXPECT_EQ (wav.encoding, "Floating Point PCM") << mode;
        EXPECT_TRUE (wav.samples == expected (in.selectionStart(), in.selectionEnd(), ringSize(), mode)) << mode;
    }

    playHead.playing = true;
    feed (512, takeSample);
    tick();
    EXPECT_FALSE (processor->isFrozen());
    EXPECT_FALSE (in.hasSelection());
}

TEST_F (Export, ATakeAcrossTheRingsEndComesOutInOrder)
{
    // At 4 kHz the ring holds 480,000 samples; the take runs from 450,000 past its end.
    recordTake (4000.0, 450'000, 60'000);
    auto in = inspect();
    ASSERT_TRUE (in.selectionWraps());
    EXPECT_EQ (in.selectionStart(), 450'000);
    EXPECT_EQ (in.selectionEnd(), 30'000 - 80);

    const auto wav = readWithSox (dragOut());
    EXPECT_EQ (wav.rate, 4000);
    EXPECT_EQ (wav.frames, 60'001 - 80);
    EXPECT_TRUE (wav.samples == expected (450'000, 30'000 - 80, 480'000, quillomat::channelModeStereo));
}

TEST_F (Export, FilesAreNumberedAndAHostWithoutARateGives44100)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, takeSample);
    editor->setFrozen (true);
    inspect().select (5, 5); // one sample

    folder.getChildFile ("QuillomatExport.wav").replaceWithText ("someone else's");
    folder.getChildFile ("QuillomatExport2.wav").replaceWithText ("someone else's");

    ASSERT_TRUE (editor->exportSelectionToWav());
    EXPECT_EQ (editor->getLastExportFile().getFileName(), "QuillomatExport3.wav");
    EXPECT_EQ (readWithSox (editor->getLastExportFile()).frames, 1);

    processor->setRateAndBufferSizeDetails (0.0, 512);
    ASSERT_TRUE (editor->exportSelectionToWav());
    EXPECT_EQ (readWithSox (editor->getLastExportFile()).rate, 44100);
}

TEST_F (Export, ABufferIsWrittenAsItIs)
{
    prepare (96000.0);
    open();
    juce::AudioBuffer<float> audio (2, 100'000); // longer than one chunk of the writer
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, takeSample (c, i) * 3.0f); // unclipped

    ASSERT_TRUE (editor->writeSelectionToWav (audio));
    const auto wav = readWithSox (editor->getLastExportFile());
    EXPECT_EQ (wav.rate, 96000);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.frames, 100'000);

    // sox reads through integers and clips above full scale, so the samples themselves are
    // read straight from the file's data chunk.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (editor->getLastExportFile().loadFileAsData (bytes));
    const auto* raw = static_cast<const char*> (bytes.getData());
    size_t at = 12; // the first chunk after the RIFF header

    while (at + 8 <= bytes.getSize() && std::memcmp (raw + at, "data", 4) != 0)
        at += 8 + (size_t) juce::ByteOrder::littleEndianInt (raw + at + 4);

    ASSERT_LE (at + 8 + 200'000 * sizeof (float), bytes.getSize());
    std::vector<float> samples (200'000);
    std::memcpy (samples.data(), raw + at + 8, samples.size() * sizeof (float));

    for (int i = 0; i < audio.getNumSamples(); i += 97)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (samples[(size_t) (2 * i + c)], audio.getSample (c, i)) << i;

    EXPECT_FALSE (editor->writeSelectionToWav (juce::AudioBuffer<float> (2, 0)));
}

// Failures are safe: nothing is dragged, no file is left that could pass for the take, and
// the window goes on.
TEST_F (Export, AViewThatIsNotHeldExportsNothing)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, takeSample);
    inspect().select (100, 200);

    EXPECT_FALSE (editor->exportSelectionToWav());
    EXPECT_FALSE (editor->getLastExportFile().exists());
}

// The buffer length changed under a held view: the selection no longer fits the ring the
// window gets, and nothing past the end of that copy is read.
TEST_F (Export, ARingShortenedSinceTheLastLookExportsNothing)
{
    processor->bufferSeconds = 300.0;
    prepare (4000.0); // 1,200,000 samples
    open();
    feedWhileTicking (1'200'000, takeSample);
    editor->setFrozen (true);
    inspect().select (1'000'000, 1'100'000);

    processor->setBufferLengthSeconds (120.0); // 480,000 samples
    ASSERT_EQ (ringSize(), 480'000);
    editor->setFrozen (true);
    ASSERT_EQ (processor->getRollingSnapshot().getNumSamples(), 480'000); // a copy is there to be misread

    EXPECT_FALSE (editor->exportSelectionToWav());
    EXPECT_FALSE (editor->getLastExportFile().exists());
}

TEST_F (Export, NoWritableTemporaryFolderExportsNothing)
{
    recordTake (48000.0, 0, 10'000);
    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("not-a-folder");
    blocker.replaceWithText ("a file where a folder should be");
    setenv ("TMPDIR", blocker.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);

    const auto file = dragOut();

    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (inspect().hasSelection()); // the selection stays for another try
    tick();
}

TEST_F (Export, AFullDiskLeavesNoHalfWrittenFile)
{
    recordTake (48000.0, 0, 48'000); // about 370 KiB of WAV, on a 64 KiB file system
    const auto mountPoint = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillomat-small-tmp");
    SmallFileSystem disk (mountPoint);

    if (! disk.isMounted())
        GTEST_SKIP() << "cannot mount a small file system here";

    setenv ("TMPDIR", mountPoint.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (editor->exportSelectionToWav());
    const auto file = dragOut();

    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (mountPoint.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (inspect().hasSelection());
}
}
