// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The export of a whole 10-minute ring at 48 kHz and at 192 kHz, from the window's copy of
// the ring to the file checked on disk, beside a baseline measured in the same run: one write
// of the same number of bytes from memory into the same folder. Also the memory the export
// needs on top of what the plug-in already holds (its ring and the window's copy).
//
//   quillomat_export_benchmark [FOLDER]   (default: a folder under the current one)

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/Components.h"
#include "support/PrivateHome.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The newest count samples of the ring as the window's selection; the whole ring when count is
// its size.
void selectNewest (QuillomatAudioProcessorEditor& editor, const QuillomatAudioProcessor& processor, int count)
{
    auto& view = quillomat::support::find<quillomat::WaveformView> (editor, "waveform");
    const auto end = (std::int64_t) processor.getEngine().getRing().getWritePosition();
    view.getSelectionLayer().select (view.ringIndex (end - count), view.ringIndex (end - 1));
}

constexpr int repetitions = 5;

// Resident memory now and at its peak since the last reset, in MiB.
double statusMiB (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (std::string (key).size())) / 1024.0;

    return 0.0;
}

void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

double secondsFor (const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void benchmarkExport (double rate, const juce::File& folder)
{
    QuillomatAudioProcessor processor;
    processor.getEngine().setBufferLengthSeconds (600.0);
    processor.setRateAndBufferSizeDetails (rate, 4096);
    processor.prepareToPlay (rate, 4096);
    processor.getEngine().getSettings().setTakesFolder (folder); // takes go where the baseline writes

    std::unique_ptr<QuillomatAudioProcessorEditor> editor (
        dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));

    juce::AudioBuffer<float> block (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        block.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        block.setSample (1, i, 0.25f * std::sin ((float) i * 0.03f));
    }

    juce::MidiBuffer midi;
    for (int filled = 0; filled < processor.getEngine().getRing().getNumSamples() + 4096; filled += 4096)
    {
        processor.processBlock (block, midi);
        editor->timerCallback();
    }

    editor->getViewHold().holdByUser();
    selectNewest (*editor, processor, processor.getEngine().getRing().getNumSamples());

    const auto frames = (juce::int64) processor.getEngine().getRing().getNumSamples();
    const auto bytes = (size_t) frames * 2 * sizeof (float);

    // Baseline: the same bytes, already in memory, written to a file in the same folder. The
    // two are timed in turns, each after the system has written out what the last one left in
    // its cache, so neither meets the other's backlog.
    juce::HeapBlock<char> payload (bytes);
    std::memset (payload, 1, bytes);
    std::vector<double> baselineTimes, exportTimes;
    bool ok = true;

    for (int run = 0; run < repetitions; ++run)
    {
        sync();
        baselineTimes.push_back (secondsFor ([&]
        {
            juce::FileOutputStream out (folder.getChildFile ("baseline.raw"));
            out.write (payload, bytes);
        }));
        folder.getChildFile ("baseline.raw").deleteFile();

        sync();
        exportTimes.push_back (secondsFor ([&] { ok = editor->getTakeFiles().exportSelection() && ok; }));
        editor->getTakeFiles().getLastExportFile().deleteFile();
    }

    payload.free();
    const double baseline = median (baselineTimes), exportTime = median (exportTimes);

    // The memory an export needs on top of what the plug-in holds, measured on its own.
    auto peakMemoryOfExport = [&]
    {
        const double held = statusMiB ("VmRSS:");
        resetPeakMemory();
        ok = editor->getTakeFiles().exportSelection() && ok;
        const double peak = statusMiB ("VmHWM:") - held;
        editor->getTakeFiles().getLastExportFile().deleteFile();
        return peak;
    };

    const double before = statusMiB ("VmRSS:");
    const double peakExtra = peakMemoryOfExport();

    // The other formats, once each, beside the same baseline.
    std::vector<std::pair<std::string, double>> formatTimes;

    for (const auto& format : quillomat::takeFormats)
    {
        if (format.format == quillomat::TakeFormat::wavFloat32)
            continue;

        processor.getEngine().getSettings().setTakeFormat (format.format);
        sync();
        formatTimes.emplace_back (format.name, secondsFor ([&] { ok = editor->getTakeFiles().exportSelection() && ok; }));
        editor->getTakeFiles().getLastExportFile().deleteFile();
    }

    processor.getEngine().getSettings().setTakeFormat (quillomat::TakeFormat::wavFloat32);

    std::printf ("10 min at %3.0f kHz: %lld frames, %.0f MiB of WAV\n", rate / 1000.0, (long long) frames, (double) bytes / 1048576.0);
    std::printf ("  export %.3f s, baseline write %.3f s: ratio %.2f (medians of %d turns)%s\n", exportTime, baseline,
                 exportTime / baseline, repetitions, ok ? "" : "  (an export FAILED)");
    std::printf ("goal export of a whole 10-minute ring at %.0f kHz: %.2fx a raw write (goal <= 1.5) %s\n", rate / 1000.0,
                 exportTime / baseline, exportTime / baseline <= 1.5 ? "met" : "missed");
    std::printf ("  memory held before the export %.0f MiB (ring and the window's copy); peak on top during the export %.1f MiB\n",
                 before, peakExtra);

    for (const auto& [name, seconds] : formatTimes)
        std::printf ("  as %s: %.3f s, %.2fx the float WAV's raw write\n", name.c_str(), seconds, seconds / baseline);

    // A take of ten seconds from the same ring.
    selectNewest (*editor, processor, (int) (10.0 * rate));
    sync();
    const double takeTime = secondsFor ([&] { ok = editor->getTakeFiles().exportSelection() && ok; });
    editor->getTakeFiles().getLastExportFile().deleteFile();
    std::printf ("  a 10-second take from it: export %.3f s, peak memory on top %.1f MiB%s\n", takeTime,
                 peakMemoryOfExport(), ok ? "" : "  (an export FAILED)");

    // The whole process's resident memory per byte of the ring, with the window open and closed.
    const double ringMiB = (double) bytes / 1048576.0;
    const double open = statusMiB ("VmRSS:");
    editor.reset();
    const double closed = statusMiB ("VmRSS:");
    std::printf ("  resident memory per ring byte: %.2f with the window open, %.2f with it closed\n", open / ringMiB, closed / ringMiB);
}

} // namespace

int main (int argc, char** argv)
{
    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getCurrentWorkingDirectory().getChildFile ("export-benchmark");
    folder.createDirectory();

    // The exports go where the baseline writes; the preferences file stays private.
    quillomat::support::PrivateHome home;
    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Export of a whole ring into %s\n", folder.getFullPathName().toRawUTF8());

    for (double rate : { 48000.0, 192000.0 })
        benchmarkExport (rate, folder);

    folder.deleteRecursively();
    return 0;
}
