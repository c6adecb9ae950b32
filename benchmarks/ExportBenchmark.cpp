// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The export of a whole 10-minute ring at 48 kHz and at 192 kHz, from the press on the
// selection to the file checked on disk, beside a baseline measured in the same run: one
// write of the same number of bytes from memory into the same folder. Also the memory the
// export needs on top of what the plug-in already holds (its ring and the window's mirror).
//
//   quillomat_export_benchmark [FOLDER]   (default: a folder under the current one)

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct EditorInspector
{
    QuillomatAudioProcessorEditor& e;

    // The whole ring, oldest sample first, as a selection.
    void selectWholeRing()
    {
        e.hasSelection = true;
        e.selectionStartSample = e.mirrorWritePosition;
        e.selectionEndSample = e.normalizeToBuffer ((std::int64_t) e.mirrorWritePosition - 1);
        e.selectionWraps = e.selectionEndSample < e.selectionStartSample;
    }
};

namespace
{
constexpr int repetitions = 3;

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

double medianSeconds (const std::function<void()>& body)
{
    std::vector<double> times;

    for (int i = 0; i < repetitions; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return times[(size_t) repetitions / 2];
}

void benchmarkExport (double rate, const juce::File& folder)
{
    QuillomatAudioProcessor processor;
    processor.bufferSeconds = 600.0;
    processor.setRateAndBufferSizeDetails (rate, 4096);
    processor.prepareToPlay (rate, 4096);

    std::unique_ptr<QuillomatAudioProcessorEditor> editor (
        dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));

    juce::AudioBuffer<float> block (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        block.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        block.setSample (1, i, 0.25f * std::sin ((float) i * 0.03f));
    }

    juce::MidiBuffer midi;
    for (int filled = 0; filled < processor.getTotalBufferSamples() + 4096; filled += 4096)
    {
        processor.processBlock (block, midi);
        editor->timerCallback();
    }

    editor->setFrozen (true);
    EditorInspector { *editor }.selectWholeRing();

    const auto frames = (juce::int64) processor.getTotalBufferSamples();
    const auto bytes = (size_t) frames * 2 * sizeof (float);

    // Baseline: the same bytes, already in memory, written to a file in the same folder.
    juce::HeapBlock<char> payload (bytes, true);
    const double baseline = medianSeconds ([&]
    {
        const auto file = folder.getChildFile ("baseline.raw");
        {
            juce::FileOutputStream out (file);
            out.write (payload, bytes);
        }
        file.deleteFile();
    });
    payload.free();

    const double before = statusMiB ("VmRSS:");
    resetPeakMemory();
    bool ok = true;
    const double exportTime = medianSeconds ([&]
    {
        ok = editor->exportSelectionToWav() && ok;
        editor->getLastExportFile().deleteFile();
    });
    const double peakExtra = statusMiB ("VmHWM:") - before;

    std::printf ("10 min at %3.0f kHz: %lld frames, %.0f MiB of WAV\n", rate / 1000.0, (long long) frames, (double) bytes / 1048576.0);
    std::printf ("  export %.3f s, baseline write %.3f s: ratio %.2f%s\n", exportTime, baseline, exportTime / baseline,
                 ok ? "" : "  (an export FAILED)");
    std::printf ("  memory held before the export %.0f MiB (ring and mirror); peak on top during the export %.0f MiB\n",
                 before, peakExtra);
}
} // namespace

int main (int argc, char** argv)
{
    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getCurrentWorkingDirectory().getChildFile ("export-benchmark");
    folder.createDirectory();

    // The exports go where the baseline writes; the preferences file stays private.
    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Export of a whole ring into %s\n", folder.getFullPathName().toRawUTF8());

    for (double rate : { 48000.0, 192000.0 })
        benchmarkExport (rate, folder);

    folder.deleteRecursively();
    return 0;
}
