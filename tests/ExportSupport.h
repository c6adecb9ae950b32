// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// What the export tests share: a window whose takes go into a folder of the test's own, and
// independent readers of the files it writes (sox, soxi and flac, and a WAV's "bext" chunk).

#pragma once

#include "EditorSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <vector>

namespace quillomat::test
{
// What sox makes of a file: its header fields and its samples, interleaved.
struct SoxView
{
    int rate = 0, channels = 0;
    juce::int64 frames = 0;
    juce::String encoding;
    std::vector<float> samples;
};

inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    return process.readAllProcessOutput().trim();
}

inline SoxView readWithSox (const juce::File& file)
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
inline float takeSample (int channel, int index)
{
    const float v = (float) (index % 4000 + 1) / 8192.0f;
    return channel == 0 ? v : -0.5f * v;
}

// A WAV file's "bext" chunk, read straight from its bytes.
struct Bext
{
    juce::String originator;
    std::uint64_t timeReference = 0;
};

inline std::optional<Bext> readBext (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return std::nullopt;

    const auto* raw = static_cast<const char*> (bytes.getData());

    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (raw + at + 4);

        if (std::memcmp (raw + at, "bext", 4) == 0 && at + 8 + 346 <= bytes.getSize())
        {
            const char* data = raw + at + 8;
            Bext bext;
            bext.originator = juce::String (juce::CharPointer_UTF8 (data + 256), 32).trimEnd();
            bext.timeReference = juce::ByteOrder::littleEndianInt (data + 338)
                               | ((std::uint64_t) juce::ByteOrder::littleEndianInt (data + 342) << 32);
            return bext;
        }

        at += 8 + size + (size & 1);
    }

    return std::nullopt;
}

class Export : public EditorTest
{
protected:
    // Each test exports into an empty folder of its own, both its takes folder and its
    // temporary folder.
    void SetUp() override
    {
        originalTmp = juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp");
        folder = juce::File (originalTmp).getNonexistentChildFile ("export", {});
        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        EditorTest::SetUp();
        processor->getEngine().getSettings().setTakesFolder (folder);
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

    // Exports the selection as it stands: the file written, or none.
    juce::File exportSelection() { return editor->getTakeFiles().exportSelection() ? editor->getTakeFiles().getLastExportFile() : juce::File(); }

    // Holds the view, lets the copy fill in, selects ring indices first..last and exports.
    juce::File exportOf (int first, int last)
    {
        if (! processor->getEngine().getTakes().isFrozen())
            editor->getViewHold().holdByUser();

        tick (8);
        view().getSelectionLayer().select (first, last);
        return exportSelection();
    }

    // Where a press lands on the selection.
    juce::Point<int> onSelection()
    {
        const auto pixels = view().getSelectionLayer().getPixels();
        return atColumn (pixels.getStart() + pixels.getLength() / 2, 100);
    }

    // Presses on the selection and drags: the window writes the file and starts the drag.
    juce::File dragOut()
    {
        const auto from = onSelection();
        Mouse mouse (*editor);
        mouse.down (from);
        mouse.dragTo (from + juce::Point<int> (40, 10));
        mouse.up (from + juce::Point<int> (40, 10));
        EXPECT_FALSE (view().getSelectionLayer().isExportArmed());
        return editor->getTakeFiles().getLastExportFile();
    }

    // A window held over a minute of recorded audio, all of it selected: where a press lands
    // on the selection.
    juce::Point<int> selectALongTake()
    {
        prepare (48000.0);
        open();
        feedWhileTicking (3'000'000, takeSample);
        editor->getViewHold().holdByUser();
        view().getSelectionLayer().select (0, 2'999'999);
        return onSelection();
    }

    std::vector<float> samplesOf (const juce::File& file, int frames)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, frames);
        reader->read (&audio, 0, frames, 0, true, true);
        std::vector<float> out;

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < audio.getNumChannels(); ++c)
                out.push_back (audio.getSample (c, i));

        return out;
    }

    // The samples fed at ring indices first..last (inclusive, around the ring's end), in a
    // channel mode, as the file should hold them interleaved.
    std::vector<float> expected (std::int64_t first, std::int64_t last, int ring, ChannelMode mode)
    {
        std::vector<float> out;

        for (auto i = first;; i = (i + 1) % ring)
        {
            // Ring index i holds stream sample i, or i + ring once the ring has wrapped.
            const int stream = (int) (i < first ? i + ring : i);
            const float l = takeSample (0, stream), r = takeSample (1, stream);

            if (mode == ChannelMode::mid)
                out.push_back ((l + r) * 0.5f);
            else if (mode == ChannelMode::side)
                out.insert (out.end(), 2, (l - r) * 0.5f);
            else
                out.insert (out.end(), { l, r });

            if (i == last)
                break;
        }

        return out;
    }
};

} // namespace quillomat::test
