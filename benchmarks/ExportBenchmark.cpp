// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The export of a whole 10-minute ring at 48 kHz and at 192 kHz, from the window's copy of
// the ring to the file checked on disk, beside a baseline measured in the same run: one write
// of the same number of bytes from memory into the same folder. Each format is also set beside
// a write of its own file's bytes synced to the disk (the export syncs its file before it counts
// as saved), and FLAC beside the flac command line. Also the memory the export needs on top of
// what the plug-in already holds (its ring and the window's copy).
//
//   quillomat_export_benchmark [FOLDER]   (default: a folder under the current one)

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/Components.h"
#include "support/PrivateHome.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
constexpr int formatRepetitions = 3; // each format, and the flac command line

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

// Room past the float samples' bytes for a file's header, so that a file of any format of the
// same take can be written again from the payload.
constexpr size_t headerRoom = 65536;

// Writes bytes into a new file and syncs it to the disk, as a take is.
void writeAndSync (const juce::File& file, const char* data, size_t bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    for (size_t done = 0; fd >= 0 && done < bytes;)
    {
        const auto n = ::write (fd, data + done, bytes - done);

        if (n <= 0)
            break;

        done += (size_t) n;
    }

    if (fd >= 0)
    {
        ::fdatasync (fd);
        ::close (fd);
    }
}

// The flac command line encoding the selection at level 5, from a 24-bit WAV of it that the
// plug-in wrote, with its file synced: 0 where flac is not installed; ok turns false should the
// WAV or an encoding fail.
double flacCommandLineSeconds (QuillomatAudioProcessorEditor& editor, QuillomatAudioProcessor& processor, const juce::File& folder,
                               bool& ok)
{
    if (std::system ("command -v flac > /dev/null") != 0)
        return 0.0;

    processor.getEngine().getSettings().setTakeFormat (quillomat::TakeFormat::wav24);
    ok = editor.getTakeFiles().exportSelection() && ok;
    const auto wav = editor.getTakeFiles().getLastExportFile();
    const auto flac = folder.getChildFile ("command-line.flac");
    const auto command = "flac -5 -s -f -o '" + flac.getFullPathName() + "' '" + wav.getFullPathName() + "' 2> /dev/null";
    std::vector<double> times;

    for (int run = 0; run < formatRepetitions; ++run)
    {
        sync();
        times.push_back (secondsFor ([&]
        {
            const int fd = std::system (command.toRawUTF8()) == 0 ? ::open (flac.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC) : -1;
            ok = fd >= 0 && ::fdatasync (fd) == 0 && ok;

            if (fd >= 0)
                ::close (fd);
        }));
        flac.deleteFile();
    }

    wav.deleteFile();
    processor.getEngine().getSettings().setTakeFormat (quillomat::TakeFormat::flac24);
    return median (times);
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
    juce::HeapBlock<char> payload (bytes + headerRoom);
    std::memset (payload, 1, bytes + headerRoom);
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

    const double baseline = median (baselineTimes), exportTime = median (exportTimes);

    // Each format beside the floor of saving its bytes: a take counts as saved once every byte
    // is synced to the disk, so the floor is a write of a file as long, synced too. FLAC is also
    // set beside the flac command line encoding the same audio at the same level, its file
    // synced likewise.
    struct FormatTimes
    {
        std::string name;
        double seconds, floor, commandLine; // the command line's time for FLAC: 0 without flac
        bool flac;
    };

    std::vector<FormatTimes> formatTimes;

    for (const auto& format : quillomat::takeFormats)
    {
        processor.getEngine().getSettings().setTakeFormat (format.format);
        std::vector<double> times, floors;
        juce::int64 size = 0;

        for (int run = 0; run < formatRepetitions; ++run)
        {
            sync();
            times.push_back (secondsFor ([&] { ok = editor->getTakeFiles().exportSelection() && ok; }));
            size = editor->getTakeFiles().getLastExportFile().getSize();
            editor->getTakeFiles().getLastExportFile().deleteFile();
            sync();
            floors.push_back (secondsFor ([&] { writeAndSync (folder.getChildFile ("floor.raw"), payload, (size_t) size); }));
            folder.getChildFile ("floor.raw").deleteFile();
        }

        double commandLine = 0.0;

        if (format.format == quillomat::TakeFormat::flac24)
            commandLine = flacCommandLineSeconds (*editor, processor, folder, ok);

        formatTimes.push_back ({ std::string (format.name), median (times), median (floors), commandLine,
                                format.format == quillomat::TakeFormat::flac24 });
    }

    processor.getEngine().getSettings().setTakeFormat (quillomat::TakeFormat::wavFloat32);
    payload.free();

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

    std::printf ("10 min at %3.0f kHz: %lld frames, %.0f MiB of WAV\n", rate / 1000.0, (long long) frames, (double) bytes / 1048576.0);
    std::printf ("  export %.3f s, baseline write %.3f s: ratio %.2f (medians of %d turns)%s\n", exportTime, baseline,
                 exportTime / baseline, repetitions, ok ? "" : "  (an export FAILED)");
    std::printf ("goal export of a whole 10-minute ring at %.0f kHz: %.2fx a raw write (goal <= 1.5) %s\n", rate / 1000.0,
                 exportTime / baseline, exportTime / baseline <= 1.5 ? "met" : "missed");
    std::printf ("  memory held before the export %.0f MiB (ring and the window's copy); peak on top during the export %.1f MiB\n",
                 before, peakExtra);

    for (const auto& f : formatTimes)
    {
        std::printf ("  as %s: %.3f s, %.2fx the float WAV's raw write, %.2fx a synced write of its own bytes (%.3f s)\n",
                     f.name.c_str(), f.seconds, f.seconds / baseline, f.seconds / f.floor, f.floor);
        // A FLAC file's size says how well the audio compressed, not what writing it costs: its
        // floor is the flac command line.
        if (! f.flac)
            std::printf ("goal export as %s at %.0f kHz: %.2fx a synced write of the same bytes (goal <= 1.5) %s\n", f.name.c_str(),
                         rate / 1000.0, f.seconds / f.floor, f.seconds / f.floor <= 1.5 ? "met" : "missed");
        else if (f.commandLine <= 0.0)
            std::printf ("goal export as %s at %.0f kHz: not measured, no flac command line here\n", f.name.c_str(), rate / 1000.0);
        else
            std::printf ("goal export as %s at %.0f kHz: %.2fx the flac command line at level 5, %.3f s (goal <= 1.2) %s\n",
                         f.name.c_str(), rate / 1000.0, f.seconds / f.commandLine, f.commandLine,
                         f.seconds / f.commandLine <= 1.2 ? "met" : "missed");
    }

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
