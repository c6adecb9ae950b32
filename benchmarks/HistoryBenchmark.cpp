// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The history's writer thread at work: engines fed noise in real time, as sound cards feed
// them, while the process's one writer keeps their history files. For 1, 16 and 64 instances
// at 48 kHz and 8 at 192 kHz it reports the writer's share of a core, how far the files trail
// the rings (the worst and the median of samples taken every 50 ms), and what it writes per
// hour. The lines that start with "goal" sum it up.

#include "engine/CaptureEngine.h"
#include "support/PlayHead.h"
#include "support/PrivateHome.h"
#include "support/Signals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

using namespace quillomat;

namespace
{
// CPU seconds spent so far by this process's thread of the given name, from /proc.
double threadCpuSeconds (const std::string& name)
{
    double seconds = 0.0;

    if (DIR* tasks = ::opendir ("/proc/self/task"))
    {
        while (const auto* task = ::readdir (tasks))
        {
            const std::string base = std::string ("/proc/self/task/") + task->d_name;
            std::string comm;
            std::getline (std::ifstream (base + "/comm"), comm);

            if (comm != name)
                continue;

            std::ifstream stat (base + "/stat");
            std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
            const auto afterName = text.rfind (')');
            unsigned long utime = 0, stime = 0;

            // Fields 14 and 15 (user and system time), counted from after the name's ')'.
            if (afterName != std::string::npos
                && std::sscanf (text.c_str() + afterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
                seconds += (double) (utime + stime) / (double) ::sysconf (_SC_CLK_TCK);
        }

        ::closedir (tasks);
    }

    return seconds;
}

// Bytes this process has handed to write calls so far.
double bytesWritten()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    double value = 0.0;

    while (io >> key >> value)
        if (key == "wchar:")
            return value;

    return 0.0;
}

struct Figures
{
    double coreShare = 0.0;     // of one core
    double worstLag = 0.0;      // seconds of audio
    double typicalLag = 0.0;
    double bytesPerHour = 0.0;
};

Figures measure (int instances, double rate, double seconds)
{
    constexpr int blockSize = 512;
    std::vector<std::unique_ptr<CaptureEngine>> engines;
    support::TransportPlayHead playHead;
    playHead.playing = true;

    for (int i = 0; i < instances; ++i)
    {
        engines.push_back (std::make_unique<CaptureEngine> (Settings::preferencesOptions()));
        engines.back()->prepare (rate);
    }

    const auto block = support::noiseBlock (2, blockSize, 0.5f, 7);
    std::atomic<bool> feeding { true };

    // The sound card: a block for every engine, each block's worth of time.
    std::thread audio ([&]
    {
        const auto started = std::chrono::steady_clock::now();

        for (std::int64_t fed = 0; feeding.load(); fed += blockSize)
        {
            playHead.samplePosition = fed;

            for (auto& engine : engines)
                engine->record (block.getArrayOfReadPointers(), 2, blockSize, &playHead, rate);

            std::this_thread::sleep_until (started + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                         std::chrono::duration<double> ((double) (fed + blockSize) / rate)));
        }
    });

    // The first second lets every file be made; the measure starts after it.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto cpuBefore = threadCpuSeconds ("Quillomat hist");
    const auto bytesBefore = bytesWritten();
    const auto started = std::chrono::steady_clock::now();
    std::vector<double> lags;

    while (std::chrono::steady_clock::now() - started < std::chrono::duration<double> (seconds))
    {
        for (auto& engine : engines)
        {
            const auto status = engine->getHistory().getStatus();
            lags.push_back ((double) (engine->getRing().getWrittenSamples() - status.endPosition) / rate);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    Figures figures;
    figures.coreShare = (threadCpuSeconds ("Quillomat hist") - cpuBefore) / elapsed;
    figures.bytesPerHour = (bytesWritten() - bytesBefore) / elapsed * 3600.0;
    std::sort (lags.begin(), lags.end());
    figures.worstLag = lags.empty() ? 0.0 : lags.back();
    figures.typicalLag = lags.empty() ? 0.0 : lags[lags.size() / 2];

    feeding = false;
    audio.join();
    return figures;
}

std::string goal (const std::string& what, double measured, const char* unit, double limit, const char* limitText)
{
    char line[320];
    std::snprintf (line, sizeof line, "goal %s: %.3f%s (goal %s) %s", what.c_str(), measured, unit, limitText, measured <= limit ? "met" : "missed");
    return line;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    support::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    struct Case
    {
        int instances;
        double rate;
    };

    std::vector<std::string> goals;

    for (const auto c : { Case { 1, 48000.0 }, Case { 16, 48000.0 }, Case { 64, 48000.0 }, Case { 8, 192000.0 } })
    {
        const auto f = measure (c.instances, c.rate, seconds);
        const auto name = std::to_string (c.instances) + (c.instances == 1 ? " instance at " : " instances at ")
                          + std::to_string ((int) (c.rate / 1000)) + " kHz";

        // The share per sixteen instances' worth of 48 kHz audio (fewer count as sixteen), and
        // the audio's own bytes.
        const double per16 = f.coreShare / std::max (1.0, c.instances * c.rate / 48000.0 / 16.0);
        const double audioBytesPerHour = c.instances * c.rate * 8.0 * 3600.0;
        std::printf ("%s: the writer takes %.2f %% of a core, trails the rings by %.3f s at worst and %.3f s typically, "
                     "and writes %.1f GB an hour (the audio itself is %.1f GB)\n",
                     name.c_str(), f.coreShare * 100.0, f.worstLag, f.typicalLag, f.bytesPerHour / 1.0e9, audioBytesPerHour / 1.0e9);
        std::fflush (stdout);

        goals.push_back (goal ("history lag at worst, " + name, f.worstLag, " s", 1.0, "<= 1 s"));
        goals.push_back (goal ("history writer, " + name, per16 * 100.0, " % of a core per 16 instances at 48 kHz", 1.0, "<= 1 %"));
        goals.push_back (goal ("history written per hour, " + name, f.bytesPerHour / audioBytesPerHour, "x the audio's own bytes", 1.05, "<= 1.05"));
    }

    std::printf ("\n");

    for (const auto& line : goals)
        std::printf ("%s\n", line.c_str());

    return 0;
}
