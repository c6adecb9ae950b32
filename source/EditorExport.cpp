// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window's export: the selection written as a WAV file and dragged out of the window.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool QuillomatAudioProcessorEditor::dragOutSelection()
{
    if (! exportSelectionToWav() || ! lastExportFile.existsAsFile())
        return false;

    performExternalDragDropOfFiles ({ lastExportFile.getFullPathName() }, false, this);
    return true;
}

bool QuillomatAudioProcessorEditor::exportSelectionToWav()
{
    const int valid = mirrorValidSamples;
    const int ringChannels = std::min (2, mirrorNumChannels);

    if (mirrorTotalSamples <= 0 || valid <= 0 || ringChannels <= 0 || ! hasSelection)
        return false;

    auto toRecorded = [&] (std::int64_t index) { return (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) valid - 1, normalizeToBuffer (index)); };
    const int start = toRecorded (selectionStartSample);
    const int endExclusive = toRecorded (selectionEndSample) + 1;
    const int length = selectionWraps ? (valid - start) + endExclusive : std::max (0, endExclusive - start);

    if (length <= 0)
        return false;

    // The span in ring order: the older part, up to the ring's end, first. It is read from the
    // ring a chunk at a time as it is written, so a long take is never held in memory whole;
    // a ring resized or cleared meanwhile, or too short for the span, ends the export.
    const int firstPart = selectionWraps ? valid - start : length;
    const auto generation = processor.getRingGeneration();
    const int mode = channelMode;

    auto readSpan = [&, this] (juce::AudioBuffer<float>& chunk, int offset, int count)
    {
        for (int done = 0; done < count;)
        {
            const int at = offset + done;
            const int ringIndex = at < firstPart ? start + at : at - firstPart;
            const int n = at < firstPart ? std::min (count - done, firstPart - at) : count - done;

            if (! processor.copyRingForExport (ringIndex, n, generation, chunk, done))
                return false;

            done += n;
        }

        applyExportMode (chunk, count, ringChannels, mode);
        return true;
    };

    const int outputChannels = (mode == quillomat::channelModeMid) ? 1 : ringChannels;
    return writeWavFile (QuillomatAudioProcessor::ringChannels, outputChannels, length, readSpan);
}

// "M" writes the mean of the channels into the first, which is written alone; "S" writes half
// their difference into both (silence for a recording of one channel); "L+R" leaves them be.
void QuillomatAudioProcessorEditor::applyExportMode (juce::AudioBuffer<float>& chunk, int count, int channels, int mode)
{
    float* l = chunk.getWritePointer (0);
    float* r = chunk.getWritePointer (channels - 1);

    if (channels == 1)
    {
        if (mode == quillomat::channelModeSide)
            juce::FloatVectorOperations::clear (l, count);

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        if (mode == quillomat::channelModeMid)
            l[i] = (l[i] + r[i]) * 0.5f;
        else if (mode == quillomat::channelModeSide)
            l[i] = r[i] = (l[i] - r[i]) * 0.5f;
    }
}

bool QuillomatAudioProcessorEditor::writeSelectionToWav (const juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();

    return writeWavFile (channels, channels, audio.getNumSamples(), [&audio, channels] (juce::AudioBuffer<float>& chunk, int offset, int count)
    {
        for (int c = 0; c < channels; ++c)
            chunk.copyFrom (c, 0, audio, c, offset, count);

        return true;
    });
}

bool QuillomatAudioProcessorEditor::writeWavFile (int sourceChannels, int outputChannels, int frames, const ChunkSource& readChunk)
{
    if (frames <= 0 || outputChannels <= 0 || sourceChannels < outputChannels)
        return false;

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("QuillomatExport", ".wav", false);
    lastExportFile = file;

    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    bool written = false;

    if (auto stream = file.createOutputStream (32768); stream != nullptr && stream->getStatus().wasOk())
    {
        std::unique_ptr<juce::OutputStream> output (std::move (stream));

        if (std::unique_ptr<juce::AudioFormatWriter> writer { juce::WavAudioFormat().createWriterFor (
                output.get(), rate, (unsigned int) outputChannels, 32, {}, 0) })
        {
            output.release(); // the writer owns the stream now

            // The writer interleaves each call's samples in a buffer of their size: chunks keep
            // that, and the audio read for them, small.
            constexpr int chunkFrames = 65536;
            juce::AudioBuffer<float> chunk (sourceChannels, std::min (frames, chunkFrames));
            written = true;

            for (int done = 0; done < frames && written; done += chunkFrames)
            {
                const int count = std::min (chunkFrames, frames - done);
                written = readChunk (chunk, done, count)
                          && writer->writeFromAudioSampleBuffer (juce::AudioBuffer<float> (chunk.getArrayOfWritePointers(), outputChannels, 0, count), 0, count);
            }
        }
    }

    // The last buffered bytes and the header go out only as the file closes, where a full disk
    // is not reported: read the header back before calling the export a success.
    if (written)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        const auto expectedBytes = (juce::int64) frames * outputChannels * (juce::int64) sizeof (float);
        written = reader != nullptr && reader->lengthInSamples == frames && (int) reader->numChannels == outputChannels
                  && file.getSize() >= expectedBytes;
    }

    // A file that could not be written whole would only be mistaken for the take.
    if (! written)
        file.deleteFile();

    return written;
}
