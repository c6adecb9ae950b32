// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window at its largest size (2400 x 1350), for full rings of 2, 5 and 10 minutes at
// 48 kHz and 10 minutes at 192 kHz:
//  - the frame cost at zoom 1 and 64: a repaint with the waveform's picture kept, and a
//    rebuild of the picture plus a repaint, beside a baseline measured in the same run (one
//    plain fill of a frame of the same size);
//  - a window opened again on the full ring: the ticks that fill in the ring's history;
//  - the longest single step on the message thread (a timer tick or a handler) in the things a
//    user does there: opening the window, a take whose sound begins at the end of the ring
//    (its lead-in), dragging out the whole ring (the handler and the ticks while it is
//    written), freezing and letting go.
// A 60 Hz frame lasts 16.7 ms.
//
// Last, the envelope rebuild of the largest ring alone, with the block summary and by reading
// every sample, to show what the summary saves.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/Components.h"
#include "support/Pixels.h"
#include "support/PlayHead.h"
#include "support/PrivateHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quillomat;

namespace
{
constexpr int width = 2400, height = 1350, repetitions = 15;
constexpr int blockSize = 4096;

double millisecondsFor (const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double medianMs (const std::function<void()>& body)
{
    std::vector<double> times;

    for (int i = 0; i < repetitions; ++i)
        times.push_back (millisecondsFor (body));

    std::nth_element (times.begin(), times.begin() + repetitions / 2, times.end());
    return times[(size_t) repetitions / 2];
}

// Noise as a track's audio gives it, the same in every run.
juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::mt19937 rng (1);
    std::normal_distribution<float> noise (0.0f, 0.2f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, noise (rng));

    return block;
}

struct Ring
{
    const char* name;
    double rate;
    double seconds;
};

// The longest message-thread step seen, and what it was.
struct LongestStep
{
    double ms = 0.0;
    std::string what;

    void note (double stepMs, const std::string& step)
    {
        if (stepMs > ms)
        {
            ms = stepMs;
            what = step;
        }
    }
};

// A processor with a window on it, as a host runs them: blocks of audio, the window's timer
// ticking after each.
class Session
{
public:
    explicit Session (const Ring& ring)
    {
        processor.setBufferLengthSeconds (ring.seconds);
        processor.setRateAndBufferSizeDetails (ring.rate, blockSize);
        processor.prepareToPlay (ring.rate, blockSize);
        processor.setEditorSize (width, height);
        processor.setPlayHead (&transport);
        open();
    }

    void open() { editor.reset (dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor())); }

    // Plays numSamples of the block's noise (or silence), ticking the window after each block;
    // notes the longest tick.
    void play (std::int64_t numSamples, bool loud, LongestStep* longest = nullptr, const char* step = "")
    {
        juce::MidiBuffer midi;

        for (std::int64_t done = 0; done < numSamples; done += blockSize)
        {
            auto& block = loud ? noise : silence;
            processor.processBlock (block, midi);
            const double ms = millisecondsFor ([this] { editor->timerCallback(); });

            if (longest != nullptr)
                longest->note (ms, step);
        }
    }

    WaveformView& view() { return support::find<WaveformView> (*editor, "waveform"); }

    support::TransportPlayHead transport;
    QuillomatAudioProcessor processor;
    std::unique_ptr<QuillomatAudioProcessorEditor> editor;
    juce::AudioBuffer<float> noise = noiseBlock();
    juce::AudioBuffer<float> silence { 2, blockSize };

    Session (const Session&) = delete;
};

void benchmarkFrames (const Ring& ring, double baselineMs, LongestStep& longest)
{
    Session session (ring);
    session.silence.clear();
    const auto total = session.processor.getTotalBufferSamples();
    session.play (total + blockSize, true);

    // A window opened again on the full ring fills in its history a stretch per tick.
    session.editor.reset();
    const double opening = millisecondsFor ([&] { session.open(); });
    longest.note (opening, std::string (ring.name) + ": opening the window");

    const int historyTicks = total / RingMirror::stretchSamples + 2;
    std::vector<double> ticks;

    for (int t = 0; t < historyTicks; ++t)
        ticks.push_back (millisecondsFor ([&] { session.editor->timerCallback(); }));

    std::sort (ticks.begin(), ticks.end());
    longest.note (ticks.back(), std::string (ring.name) + ": a tick filling in the history");
    std::printf ("%-16s reopened window: opened in %.2f ms, history in within %d ticks of %.2f ms (median), the longest %.2f ms\n",
                 ring.name, opening, historyTicks, ticks[ticks.size() / 2], ticks.back());

    juce::Image frame (juce::Image::ARGB, width, height, true);
    auto paint = [&]
    {
        juce::Graphics g (frame);
        session.editor->paintEntireComponent (g, false);
    };

    for (float zoom : { 1.0f, 64.0f })
    {
        support::find<juce::Slider> (*session.editor, "zoom").setValue (zoom, juce::sendNotificationSync);

        for (int tick = 0; tick < 13; ++tick) // the view for this zoom, any flash over
            session.editor->timerCallback();

        paint();
        const double repaint = medianMs (paint);
        const double rebuild = medianMs ([&] { session.view().redrawPicture(); paint(); });
        longest.note (rebuild, std::string (ring.name) + ": a rebuild and repaint of the frame");

        std::printf ("%-16s zoom %4.0f   repaint %7.2f ms (%5.1f x baseline)   rebuild + repaint %7.2f ms (%5.1f x baseline)\n",
                     ring.name, zoom, repaint, repaint / baselineMs, rebuild, rebuild / baselineMs);
    }
}

// What a user does with the window at the largest ring.
void benchmarkSteps (const Ring& ring, LongestStep& longest)
{
    Session session (ring);
    session.silence.clear();
    const auto total = session.processor.getTotalBufferSamples();
    const auto second = (std::int64_t) ring.rate;
    std::printf ("%s, one step at a time (a 60 Hz frame lasts 16.67 ms):\n", ring.name);

    // A full ring, then a take that fills it again, its sound only in its last second.
    session.play (total, false);
    session.transport.playing = true;
    session.play (total - 2 * second, false);
    session.play (second, true);
    session.transport.playing = false;
    LongestStep takeStep;
    session.play (blockSize, false, &takeStep, "the tick that selects a take with a ten-minute lead-in");
    const auto& selection = session.view().getSelection();
    std::printf ("  the tick that selects a take whose sound starts %.0f s in: %.2f ms (selected: %s)\n",
                 (double) (total - 2 * second) / ring.rate, takeStep.ms, selection.exists ? "yes" : "NO");
    longest.note (takeStep.ms, std::string (ring.name) + ": " + takeStep.what);

    // Dragging out the whole ring: the handler returns, the file is written off the thread.
    const auto end = (std::int64_t) session.processor.getCaptureRing().getWritePosition();
    session.view().select (session.view().normalizeToBuffer (end), session.view().normalizeToBuffer (end - 1));
    const auto pixels = session.view().getSelectionPixels();
    const auto onSelection = session.editor->getWaveformBounds().getPosition() + juce::Point<int> (pixels.getStart() + pixels.getLength() / 2, 100);
    support::Mouse mouse (*session.editor);
    const double handler = millisecondsFor ([&]
    {
        mouse.down (onSelection);
        mouse.dragTo (onSelection + juce::Point<int> (40, 0));
    });
    longest.note (handler, std::string (ring.name) + ": the drag handler of the whole ring");

    LongestStep whileWriting;
    int writingTicks = 0;
    const double written = millisecondsFor ([&]
    {
        while (session.view().getExportProgress().has_value() && writingTicks < 100'000)
        {
            juce::Thread::sleep (16);
            whileWriting.note (millisecondsFor ([&] { session.editor->timerCallback(); }), "a tick while the take is written");
            ++writingTicks;
        }
    });
    mouse.up (onSelection + juce::Point<int> (40, 0));
    longest.note (whileWriting.ms, std::string (ring.name) + ": " + whileWriting.what);
    session.editor->getLastExportFile().deleteFile();
    std::printf ("  dragging out the whole ring: the handler %.2f ms; written in %.2f s over %d ticks, the longest %.2f ms\n",
                 handler, written / 1000.0, writingTicks, whileWriting.ms);

    // Emptying the ring with Refresh, and the tick that starts the window's copy afresh.
    const double refresh = millisecondsFor ([&] { support::find<juce::Button> (*session.editor, "refresh").onClick(); });
    const double afresh = millisecondsFor ([&] { session.editor->timerCallback(); });
    longest.note (std::max (refresh, afresh), std::string (ring.name) + ": Refresh, or the tick after it");
    std::printf ("  Refresh %.2f ms, the tick after it %.2f ms\n", refresh, afresh);

    // Letting go of the take and freezing again.
    auto& freeze = support::find<juce::Button> (*session.editor, "freeze");
    const double letGo = millisecondsFor ([&] { support::click (freeze); });
    const double hold = millisecondsFor ([&] { support::click (freeze); });
    longest.note (std::max (letGo, hold), std::string (ring.name) + ": freezing or letting go");
    std::printf ("  letting go of the view %.2f ms, freezing it %.2f ms\n", letGo, hold);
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

    WaveformSummary summary;
    summary.resetToSilence (total);
    summary.update ({ left.data(), right.data() }, 0, total);

    EnvelopeSource source;
    source.channels = { left.data(), right.data() };
    source.totalSamples = source.validSamples = source.visibleSamples = total;
    source.viewStart = 12345;
    std::vector<float> top, bottom;

    source.summary = &summary;
    const double withSummary = medianMs ([&] { buildEnvelopeColumns (source, 2392, top, bottom); });
    source.summary = nullptr;
    const double everySample = medianMs ([&] { buildEnvelopeColumns (source, 2392, top, bottom); });

    std::printf ("envelope of 10 min at 192 kHz, zoom 1: with the block summary %.2f ms, reading every sample %.1f ms (%.0f x)\n",
                 withSummary, everySample, everySample / withSummary);
}
} // namespace

int main()
{
    // Closing the window writes the preferences file, and the drag writes a take: keep both away
    // from the user's.
    support::PrivateHome home (support::PrivateHome::Temporary::own);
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

    LongestStep longest;

    for (const auto& ring : rings)
        benchmarkFrames (ring, baseline, longest);

    benchmarkSteps (rings[3], longest);
    std::printf ("the longest message-thread step: %.2f ms (%s)\n", longest.ms, longest.what.c_str());

    benchmarkSummary();
    return 0;
}
