// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window's frame cost at its largest size (2400 x 1350): a repaint with the waveform
// cache valid, and a cache rebuild plus repaint, for full rings of 2, 5 and 10 minutes at
// 48 kHz and 10 minutes at 192 kHz, at zoom 1 and 64. The baseline, measured in the same
// run, is one plain fill of a frame of the same size. A 60 Hz frame lasts 16.7 ms.
//
// Also how a window opened again on a full ring fills in the ring's history: in how many
// ticks, and how long the longest of them takes.
//
// Last, the envelope rebuild of the largest ring alone, with the block summary and by
// reading every sample, to show what the summary saves.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

struct EditorInspector
{
    QuillomatAudioProcessorEditor& e;
    void invalidate() { e.cachedWaveform.valid = false; }
    int historyToFill() const { return e.historyToFill; }
};

namespace
{
constexpr int width = 2400, height = 1350, repetitions = 15;

double medianMs (const std::function<void()>& body)
{
    std::vector<double> times;

    for (int i = 0; i < repetitions; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::nth_element (times.begin(), times.begin() + repetitions / 2, times.end());
    return times[(size_t) repetitions / 2];
}

juce::AudioBuffer<float> noiseBlock (int samples)
{
    juce::AudioBuffer<float> block (2, samples);
    std::mt19937 rng (1);
    std::normal_distribution<float> noise (0.0f, 0.2f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, noise (rng));

    return block;
}

struct Ring
{
    const char* name;
    double rate;
    double seconds;
};

void benchmarkRing (const Ring& ring, double baselineMs)
{
    QuillomatAudioProcessor processor;
    processor.bufferSeconds = ring.seconds;
    processor.setRateAndBufferSizeDetails (ring.rate, 4096);
    processor.prepareToPlay (ring.rate, 4096);
    processor.editorWidth = width;
    processor.editorHeight = height;

    std::unique_ptr<QuillomatAudioProcessorEditor> editor (
        dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));

    // Fill the ring, the window copying the newest audio after every block as its timer would.
    auto block = noiseBlock (4096);
    juce::MidiBuffer midi;

    for (int filled = 0; filled < processor.getTotalBufferSamples() + 4096; filled += 4096)
    {
        processor.processBlock (block, midi);
        editor->timerCallback();
    }

    // A window opened again on the full ring fills in its history a stretch per tick.
    editor.reset();
    editor.reset (dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));
    EditorInspector reopened { *editor };
    std::vector<double> ticks;

    while (reopened.historyToFill() > 0 && ticks.size() < 10000)
    {
        const auto start = std::chrono::steady_clock::now();
        editor->timerCallback();
        ticks.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (ticks.begin(), ticks.end());
    std::printf ("%-16s reopened window: history in after %d ticks of %.2f ms (median), the longest %.2f ms\n", ring.name,
                 (int) ticks.size(), ticks.empty() ? 0.0 : ticks[ticks.size() / 2], ticks.empty() ? 0.0 : ticks.back());

    EditorInspector inspect { *editor };
    juce::Image frame (juce::Image::ARGB, width, height, true);

    for (float zoom : { 1.0f, 64.0f })
    {
        processor.zoomFactor = zoom;
        editor->setFrozen (true);
        editor->setFrozen (false);
        for (int tick = 0; tick < 13; ++tick) // the view for this zoom, the freeze flash over
            editor->timerCallback();

        auto paint = [&]
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, false);
        };

        paint();
        const double repaint = medianMs (paint);
        const double rebuild = medianMs ([&] { inspect.invalidate(); paint(); });

        std::printf ("%-16s zoom %4.0f   repaint %7.2f ms (%5.1f x baseline)   rebuild + repaint %7.2f ms (%5.1f x baseline)\n",
                     ring.name, zoom, repaint, repaint / baselineMs, rebuild, rebuild / baselineMs);
    }
}

// The envelope of the largest ring at zoom 1 over 2392 columns: summary against every sample.
void benchmarkSummary()
{
    constexpr int total = 115'200'000;
    std::vector<float> left ((size_t) total), right ((size_t) total);
    std::mt19937 rng (2);
    std::normal_distribution<float> noise (0.0f, 0.2f);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (rng);
        right[i] = noise (rng);
    }

    quillomat::WaveformSummary summary;
    summary.resetToSilence (total);
    summary.update ({ left.data(), right.data() }, 0, total);

    quillomat::EnvelopeSource source;
    source.channels = { left.data(), right.data() };
    source.totalSamples = source.validSamples = source.visibleSamples = total;
    source.viewStart = 12345;
    std::vector<float> top, bottom;

    source.summary = &summary;
    const double withSummary = medianMs ([&] { quillomat::buildEnvelopeColumns (source, 2392, top, bottom); });
    source.summary = nullptr;
    const double everySample = medianMs ([&] { quillomat::buildEnvelopeColumns (source, 2392, top, bottom); });

    std::printf ("envelope of 10 min at 192 kHz, zoom 1: with the block summary %.2f ms, reading every sample %.1f ms (%.0f x)\n",
                 withSummary, everySample, everySample / withSummary);
}
} // namespace

int main()
{
    // Closing the window writes the preferences file: keep it away from the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillomat-bench", {});
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;

    juce::Image frame (juce::Image::ARGB, width, height, true);
    const double baseline = medianMs ([&] { juce::Graphics g (frame); g.fillAll (juce::Colour (0xff0d141c)); });
    std::printf ("baseline: one fill of a %d x %d frame %.2f ms; a 60 Hz frame lasts 16.67 ms\n", width, height, baseline);

    const Ring rings[] = {
        { "2 min, 48 kHz", 48000.0, 120.0 },
        { "5 min, 48 kHz", 48000.0, 300.0 },
        { "10 min, 48 kHz", 48000.0, 600.0 },
        { "10 min, 192 kHz", 192000.0, 600.0 },
    };

    for (const auto& ring : rings)
        benchmarkRing (ring, baseline);

    benchmarkSummary();
    home.deleteRecursively();
    return 0;
}
