// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Dragging the take out as a file, checked with an independent reader (sox).

#include "ExportSupport.h"
#include "support/Eventually.h"

using namespace quillomat;
using namespace quillomat::test;

namespace
{
// The whole road of a take: transport start, audio, stop; the next tick selects it trimmed
// and holds the view; a press on the selection and a drag write the WAV in each channel
// mode; the next start lets go.
TEST_F (Export, ATakeIsSelectedAndDraggedOutInEachChannelMode)
{
    recordTake (48000.0, 1000, 48000);
    const auto& selection = view().getSelection();
    ASSERT_TRUE (selection.exists);
    ASSERT_TRUE (processor->getEngine().getTakes().isFrozen());
    EXPECT_EQ (selection.start, 1000);
    EXPECT_EQ (selection.end, 1000 + 48000 + 1 - 1 - 960);
    const auto frames = selection.end - selection.start + 1;

    const std::tuple<juce::Button*, ChannelMode, int> modes[] = {
        { &button ("stereo"), ChannelMode::stereo, 2 },
        { &button ("mid"), ChannelMode::mid, 1 },
        { &button ("side"), ChannelMode::side, 2 },
    };

    for (const auto& [button, mode, channels] : modes)
    {
        if (! button->getToggleState())
            click (*button);

        const auto file = dragOut();
        ASSERT_TRUE (file.existsAsFile()) << (int) mode;

        const auto wav = readWithSox (file);
        EXPECT_EQ (wav.rate, 48000) << (int) mode;
        EXPECT_EQ (wav.channels, channels) << (int) mode;
        EXPECT_EQ (wav.frames, frames) << (int) mode;
        EXPECT_EQ (wav.encoding, "Floating Point PCM") << (int) mode;
        EXPECT_TRUE (wav.samples == expected (selection.start, selection.end, ringSize(), mode)) << (int) mode;
    }

    // Dragging the same selection in the same mode again drags the file already written.
    const auto again = dragOut();
    EXPECT_EQ (again, editor->getTakeFiles().getLastExportFile());
    EXPECT_TRUE (again.existsAsFile());

    playHead.playing = true;
    feed (512, takeSample);
    tick();
    EXPECT_FALSE (processor->getEngine().getTakes().isFrozen());
    EXPECT_FALSE (view().getSelection().exists);
}

TEST_F (Export, ATakeAcrossTheRingsEndComesOutInOrder)
{
    // At 4 kHz the ring holds 480,000 samples; the take runs from 450,000 past its end.
    recordTake (4000.0, 450'000, 60'000);
    const auto& selection = view().getSelection();
    ASSERT_TRUE (selection.wraps);
    EXPECT_EQ (selection.start, 450'000);
    EXPECT_EQ (selection.end, 30'000 - 80);

    const auto wav = readWithSox (dragOut());
    EXPECT_EQ (wav.rate, 4000);
    EXPECT_EQ (wav.frames, 60'001 - 80);
    EXPECT_TRUE (wav.samples == expected (450'000, 30'000 - 80, 480'000, quillomat::ChannelMode::stereo));
}

// A file is numbered past those already there, and keeps the rate its audio was recorded at
// whatever rate the host reports since (none, here).
TEST_F (Export, FilesAreNumberedAndKeepTheRateTheirAudioWasRecordedAt)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, takeSample);
    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (5, 5); // one sample

    folder.getChildFile ("QuillomatExport.wav").replaceWithText ("someone else's");
    folder.getChildFile ("QuillomatExport2.wav").replaceWithText ("someone else's");

    ASSERT_TRUE (editor->getTakeFiles().exportSelection());
    EXPECT_EQ (editor->getTakeFiles().getLastExportFile().getFileName(), "QuillomatExport3.wav");
    EXPECT_EQ (readWithSox (editor->getTakeFiles().getLastExportFile()).frames, 1);

    processor->setRateAndBufferSizeDetails (0.0, 512);
    ASSERT_TRUE (editor->getTakeFiles().exportSelection());
    EXPECT_EQ (readWithSox (editor->getTakeFiles().getLastExportFile()).rate, 48000);
}

TEST_F (Export, ABufferIsWrittenAsItIs)
{
    prepare (96000.0);
    open();
    juce::AudioBuffer<float> audio (2, 100'000); // longer than one chunk of the writer
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, takeSample (c, i) * 3.0f); // unclipped

    ASSERT_TRUE (editor->getTakeFiles().writeAudio (audio, processor->getSampleRate()));
    const auto wav = readWithSox (editor->getTakeFiles().getLastExportFile());
    EXPECT_EQ (wav.rate, 96000);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.frames, 100'000);

    // sox reads through integers and clips above full scale, so the samples themselves are
    // read straight from the file's data chunk.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (editor->getTakeFiles().getLastExportFile().loadFileAsData (bytes));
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

    EXPECT_FALSE (editor->getTakeFiles().writeAudio (juce::AudioBuffer<float> (2, 0), processor->getSampleRate()));
}

// Failures are safe: nothing is dragged, no file is left that could pass for the take, and
// the window goes on.
TEST_F (Export, AViewThatIsNotHeldExportsNothing)
{
    prepare (48000.0);
    open();
    feedWhileTicking (10'000, takeSample);
    view().getSelectionLayer().select (100, 200);

    EXPECT_FALSE (editor->getTakeFiles().exportSelection());
    EXPECT_FALSE (editor->getTakeFiles().getLastExportFile().exists());
}

// What is exported is what the picture was drawn from: the window's own copy of the ring.
// Audio the ring records meanwhile (a user's freeze while the transport plays), or a ring
// resized under the held view, changes neither.
TEST_F (Export, WhatIsExportedIsWhatThePictureShows)
{
    prepare (1000.0); // 120,000 samples
    open();
    playHead.playing = true;
    feedWhileTicking (120'000, constant (0.25f));
    editor->getViewHold().holdByUser();
    const int oldest = writePosition();
    view().getSelectionLayer().select (oldest, oldest + 999); // the oldest 1,000 samples

    feed (5000, constant (0.75f)); // recorded through the user's freeze, over the oldest audio
    ASSERT_EQ (recorded().getSample (0, oldest), 0.75f);

    ASSERT_TRUE (editor->getTakeFiles().exportSelection());
    EXPECT_EQ (samplesOf (editor->getTakeFiles().getLastExportFile(), 1000), std::vector<float> (2000, 0.25f));

    processor->getEngine().setBufferLengthSeconds (300.0); // the ring itself is emptied and resized
    ASSERT_TRUE (editor->getTakeFiles().exportSelection());
    EXPECT_EQ (samplesOf (editor->getTakeFiles().getLastExportFile(), 1000), std::vector<float> (2000, 0.25f));

    // Once the view is live again the copy follows the new recording, and the selection is gone.
    editor->getViewHold().release();
    tick();
    EXPECT_FALSE (view().getSelection().exists);
}

// Audio the window's copy does not hold in full (history not filled in yet) is not exported.
TEST_F (Export, ASelectionTheCopyDoesNotHoldExportsNothing)
{
    prepare (48000.0);
    feed (2'000'000, takeSample, 8192);
    open(); // the newest stretch is copied, the older history comes a stretch per tick
    editor->getViewHold().holdByUser();
    view().getSelectionLayer().select (0, 999);

    EXPECT_FALSE (editor->getTakeFiles().exportSelection());
    EXPECT_FALSE (editor->getTakeFiles().getLastExportFile().exists());

    tick (4); // the history fills in, held or not
    ASSERT_TRUE (editor->getTakeFiles().exportSelection());
    EXPECT_EQ (readWithSox (editor->getTakeFiles().getLastExportFile()).frames, 1000);
}

// A long take is written off the message thread: the drag handler returns at once, the
// selection shows the progress, and the drag starts once the file is complete. A short take is
// written and dragged at once.
TEST_F (Export, ALongTakeIsWrittenOffTheMessageThread)
{
    const auto from = selectALongTake();
    Mouse mouse (*editor);
    mouse.down (from);
    mouse.dragTo (from + juce::Point<int> (40, 0));

    // The handler has returned; the file is being written and the selection shows it.
    EXPECT_TRUE (view().getSelectionLayer().getExportProgress().has_value());

    int ticks = 0;
    ASSERT_TRUE (support::eventually ([&]
    {
        tick();
        mouse.dragTo (from + juce::Point<int> (41 + ++ticks % 2, 0)); // the drag moves on while it waits
        return ! view().getSelectionLayer().getExportProgress().has_value();
    }));

    mouse.up (from + juce::Point<int> (42, 0));
    tick();
    const auto file = editor->getTakeFiles().getLastExportFile();
    EXPECT_EQ (file.getFileName(), "QuillomatExport.wav");
    ASSERT_TRUE (file.existsAsFile());
    const auto wav = readWithSox (file);
    EXPECT_EQ (wav.frames, 3'000'000);
    EXPECT_TRUE (wav.samples == expected (0, 2'999'999, ringSize(), ChannelMode::stereo));

    // The next drag of the same selection drags that file at once.
    EXPECT_EQ (dragOut(), file);

    // A short take is written inside the drag itself.
    view().getSelectionLayer().select (1000, 1999);
    const auto shortTake = dragOut();
    EXPECT_NE (shortTake, file);
    EXPECT_EQ (readWithSox (shortTake).frames, 1000);
}

TEST_F (Export, LettingGoOfTheViewStopsALongExport)
{
    const auto from = selectALongTake();
    Mouse mouse (*editor);
    mouse.down (from);
    mouse.dragTo (from + juce::Point<int> (40, 0));
    mouse.up (from + juce::Point<int> (40, 0));
    ASSERT_TRUE (editor->getTakeFiles().isWriting());

    editor->getViewHold().release(); // the copy is about to change: the export stops

    ASSERT_TRUE (support::eventually ([&]
    {
        tick();
        return ! editor->getTakeFiles().isWriting();
    }));
    tick();

    // Stopped, its file is removed; or it was complete before the stop arrived.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "QuillomatExport*"))
        EXPECT_EQ (readWithSox (file).frames, 3'000'000) << file.getFileName();
    EXPECT_FALSE (view().getSelection().exists);
    EXPECT_GT (view().getVisibleSamples(), 0);
}

TEST_F (Export, NoWritableFolderExportsNothing)
{
    recordTake (48000.0, 0, 10'000);
    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("not-a-folder");
    blocker.replaceWithText ("a file where a folder should be");
    setenv ("TMPDIR", blocker.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    processor->getEngine().getSettings().setTakesFolder (blocker.getChildFile ("takes"));

    const auto file = dragOut();

    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (view().getSelection().exists); // the selection stays for another try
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
    processor->getEngine().getSettings().setTakesFolder (mountPoint);

    EXPECT_FALSE (editor->getTakeFiles().exportSelection());
    const auto file = dragOut();

    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (mountPoint.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (view().getSelection().exists);
}
}
