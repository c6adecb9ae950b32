// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The window as a host runs it: the timer ticks at 60 Hz with a tick's worth of audio before
// each, and after each tick only what the window asked to have painted again is painted (the
// areas are collected the way a host's window collects them). A 60 Hz frame lasts 16.7 ms.
//  - Live frames at 2400 x 1350 for full rings of 2, 5 and 10 minutes at 48 kHz and 10 minutes
//    at 192 kHz, at zoom 1 and 64, beside a baseline measured in the same run: one plain fill of
//    a frame of the same size.
//  - A picture drawn anew (as after a zoom), and a window opened again on the full ring: the
//    ticks and paints until every column shows.
//  - The share of one core an open window takes over 10 s, at 900 x 420 and 2400 x 1350, live
//    on noise, live on silence and held.
//  - The making of the process's first instance, the loading of the window's fonts after it, and
//    the opening and first paint of the process's first window.
//  - The longest single step on the message thread (a timer tick, a paint or a handler), also in
//    the things a user does there: a take whose sound begins at the end of the ring (its lead-in),
//    dragging out the whole ring (the handler and the ticks while it is written), Refresh,
//    freezing and letting go.
// Last, the envelope of the largest ring worked out with the block summary and by reading every
// sample, to show what the summary saves. The lines that start with "goal" sum it up.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/Components.h"
#include "support/HostPaint.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/PlayHead.h"
#include "support/PrivateHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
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

// One step of the window: the tick, and the paint of what it asked for (none when it asked for
// nothing).
struct Step
{
    double tickMs = 0.0, paintMs = 0.0;
    bool painted = false;
};

// The goals, printed last.
std::vector<std::string> goals;

void goal (const std::string& what, double measured, const char* unit, double limit, const char* limitText)
{
    char line[400];
    std::snprintf (line, sizeof line, "goal %s: %.2f%s (goal %s) %s", what.c_str(), measured, unit, limitText,
                   measured <= limit ? "met" : "missed");
    goals.push_back (line);
}

// A processor with a window on it, as a host runs them: a tick's worth of audio, then the
// window's timer tick and the paint of what it asked for.
class Session
{
public:
    Session (const Ring& ring, int windowWidth = width, int windowHeight = height) : rate (ring.rate)
    {
        processor.getEngine().setBufferLengthSeconds (ring.seconds);
        processor.setRateAndBufferSizeDetails (ring.rate, blockSize);
        processor.prepareToPlay (ring.rate, blockSize);
        processor.getEngine().getSettings().setEditorSize (windowWidth, windowHeight);
        processor.setPlayHead (&transport);
        silence.clear();
        const auto [opening, firstPaint] = open();

        // The first window of the process draws its glyphs for the first time.
        static bool first = true;

        if (std::exchange (first, false))
        {
            std::printf ("the process's first window: opened in %.2f ms, first painted in %.2f ms\n", opening, firstPaint);
            goal ("the process's first paint", firstPaint, " ms", 1000.0 / 60.0, "<= one 60 Hz frame, 16.67 ms");
        }
    }

    ~Session() { close(); }

    // Opens the window and paints it for the first time, as a host does in two steps: their
    // lengths in milliseconds.
    std::pair<double, double> open()
    {
        const double opening = millisecondsFor ([this]
        {
            editor.reset (dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));
            frame = std::make_unique<support::HostFrame> (*editor);
        });

        return { opening, millisecondsFor ([this] { frame->paintAsked(); }) };
    }

    void close()
    {
        frame.reset();
        editor.reset();
    }

    // Plays numSamples of noise (or silence) in whole blocks, ticking the window after each.
    void play (std::int64_t numSamples, bool loud)
    {
        for (std::int64_t done = 0; done < numSamples; done += blockSize)
        {
            process (blockSize, loud);
            editor->timerCallback();
        }

        frame->paintAsked();
    }

    // A 60 Hz tick's worth of audio, the tick and its paint.
    Step step (bool loud)
    {
        process ((int) std::lround (rate / 60.0), loud);
        return stepWithoutAudio();
    }

    Step stepWithoutAudio()
    {
        Step s;
        s.tickMs = millisecondsFor ([this] { editor->timerCallback(); });
        s.paintMs = millisecondsFor ([&] { s.painted = frame->paintAsked(); });
        return s;
    }

    WaveformView& view() { return support::find<WaveformView> (*editor, "waveform"); }

    support::TransportPlayHead transport;
    QuillomatAudioProcessor processor;
    std::unique_ptr<QuillomatAudioProcessorEditor> editor;
    juce::AudioBuffer<float> noise = noiseBlock();
    juce::AudioBuffer<float> silence { 2, blockSize };

    Session (const Session&) = delete;

private:
    void process (int numSamples, bool loud)
    {
        juce::MidiBuffer midi;
        auto& source = loud ? noise : silence;
        juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), 2, 0, numSamples);
        processor.processBlock (block, midi);
    }

    double rate;
    std::unique_ptr<support::HostFrame> frame;
};

// What a run of steps cost.
struct Steps
{
    std::vector<Step> steps;

    void add (const Step& s) { steps.push_back (s); }
    int painted() const { return (int) std::count_if (steps.begin(), steps.end(), [] (auto& s) { return s.painted; }); }

    double longest() const
    {
        double ms = 0.0;

        for (const auto& s : steps)
            ms = std::max ({ ms, s.tickMs, s.paintMs });

        return ms;
    }

    double meanPaint() const
    {
        double sum = 0.0;

        for (const auto& s : steps)
            sum += s.painted ? s.paintMs : 0.0;

        return painted() > 0 ? sum / painted() : 0.0;
    }

    double total() const
    {
        double sum = 0.0;

        for (const auto& s : steps)
            sum += s.tickMs + s.paintMs;

        return sum;
    }
};

void benchmarkFrames (const Ring& ring, double baselineMs, LongestStep& longest)
{
    Session session (ring);
    const auto total = session.processor.getEngine().getRing().getNumSamples();
    session.play (total + blockSize, true);

    // A window opened again on the full ring fills in its history a stretch per tick.
    session.close();
    const auto [opening, firstPaint] = session.open();
    longest.note (opening, std::string (ring.name) + ": opening the window");
    longest.note (firstPaint, std::string (ring.name) + ": the window's first paint");

    Steps reopening;

    const int historyTicks = total / RingMirror::stretchSamples + 2;

    for (int tick = 0; tick < historyTicks || ! session.view().isPictureComplete(); ++tick)
        reopening.add (session.stepWithoutAudio());

    longest.note (reopening.longest(), std::string (ring.name) + ": a step filling in the history");
    std::printf ("%-16s reopened window: opened in %.2f ms, first painted in %.2f ms, history in within %zu steps, the longest %.2f ms\n",
                 ring.name, opening, firstPaint, reopening.steps.size(), reopening.longest());

    for (float zoom : { 1.0f, 64.0f })
    {
        support::find<juce::Slider> (*session.editor, "zoom").setValue (zoom, juce::sendNotificationSync);

        // The picture for this zoom, drawn over a few paints.
        Steps redrawing;

        do
            redrawing.add (session.step (true));
        while (! session.view().isPictureComplete());

        longest.note (redrawing.longest(), std::string (ring.name) + ": drawing a new zoom's picture");

        for (int tick = 0; tick < 60; ++tick) // the glow settles
            session.step (true);

        Steps live;

        for (int tick = 0; tick < 240; ++tick)
            live.add (session.step (true));

        longest.note (live.longest(), std::string (ring.name) + ": a live step");
        const auto ratio = live.meanPaint() / baselineMs;
        std::printf ("%-16s zoom %4.0f   live: %3d of 240 ticks painted, %6.2f ms each (%4.2f x baseline), the longest step %6.2f ms;"
                     " a new picture in %zu paints, the longest step %6.2f ms\n",
                     ring.name, zoom, live.painted(), live.meanPaint(), ratio, live.longest(), redrawing.steps.size(), redrawing.longest());

        goal ("live frame 2400x1350, " + std::string (ring.name) + ", zoom " + std::to_string ((int) zoom), ratio, "x a plain fill", 2.0, "<= 2");
    }
}

// The share of one core the window takes over 10 s of audio.
void benchmarkQuietWindow()
{
    const Ring ring { "10 min, 48 kHz", 48000.0, 600.0 };

    for (const auto& size : { juce::Point<int> (900, 420), juce::Point<int> (width, height) })
    {
        Session session (ring, size.x, size.y);
        session.transport.playing = true; // no take ends while the host plays: the view stays as it is put
        session.play (session.processor.getEngine().getRing().getNumSamples(), true);

        auto tenSeconds = [&] (bool loud)
        {
            Steps steps;

            for (int tick = 0; tick < 600; ++tick)
                steps.add (session.step (loud));

            return steps;
        };

        tenSeconds (true); // settled
        const auto live = tenSeconds (true);

        auto& freeze = support::find<juce::Button> (*session.editor, "freeze");
        support::click (freeze);
        tenSeconds (true); // the flash and the glow settle
        const auto held = tenSeconds (true);

        // A ring of silence, as after a quiet while: only the columns that move are painted.
        support::click (freeze);
        session.play (session.processor.getEngine().getRing().getNumSamples(), false);
        tenSeconds (false);
        const auto silent = tenSeconds (false);

        const auto name = std::to_string (size.x) + "x" + std::to_string (size.y);
        std::printf ("window %s over 10 s: live %.2f%% of a core (%d paints), on silence %.2f%% (%d paints), held %.2f%% (%d paints)\n",
                     name.c_str(), live.total() / 100.0, live.painted(), silent.total() / 100.0, silent.painted(),
                     held.total() / 100.0, held.painted());
        goal ("held view " + name + ", paints in 10 s", held.painted(), "", 0.0, "0");
    }
}

// What a user does with the window at the largest ring.
void benchmarkSteps (const Ring& ring, LongestStep& longest)
{
    Session session (ring);
    const auto total = session.processor.getEngine().getRing().getNumSamples();
    const auto second = (std::int64_t) ring.rate;
    std::printf ("%s, one step at a time (a 60 Hz frame lasts 16.67 ms):\n", ring.name);

    // A full ring, then a take that fills it again, its sound only in its last second.
    session.play (total, false);
    session.transport.playing = true;
    session.play (total - 2 * second, false);
    session.play (second, true);
    session.transport.playing = false;
    const auto take = session.step (false);
    const auto& selection = session.view().getSelection();
    std::printf ("  the tick that selects a take whose sound starts %.0f s in: %.2f ms, its paint %.2f ms (selected: %s)\n",
                 (double) (total - 2 * second) / ring.rate, take.tickMs, take.paintMs, selection.exists ? "yes" : "NO");
    longest.note (std::max (take.tickMs, take.paintMs), std::string (ring.name) + ": the step that selects a take with a ten-minute lead-in");

    Steps settling;

    while (! session.view().isPictureComplete())
        settling.add (session.step (false));

    longest.note (settling.longest(), std::string (ring.name) + ": drawing the take's picture");

    // Dragging out the whole ring: the handler returns, the file is written off the thread.
    const auto end = (std::int64_t) session.processor.getEngine().getRing().getWritePosition();
    session.view().getSelectionLayer().select (session.view().ringIndex (end), session.view().ringIndex (end - 1));
    const auto pixels = session.view().getSelectionLayer().getPixels();
    const auto onSelection = session.editor->getWaveformBounds().getPosition() + juce::Point<int> (pixels.getStart() + pixels.getLength() / 2, 100);
    support::Mouse mouse (*session.editor);
    const double handler = millisecondsFor ([&]
    {
        mouse.down (onSelection);
        mouse.dragTo (onSelection + juce::Point<int> (40, 0));
    });
    longest.note (handler, std::string (ring.name) + ": the drag handler of the whole ring");

    Steps whileWriting;
    const double written = millisecondsFor ([&]
    {
        while (session.view().getSelectionLayer().getExportProgress().has_value() && whileWriting.steps.size() < 100'000)
        {
            juce::Thread::sleep (16);
            whileWriting.add (session.stepWithoutAudio());
        }
    });
    mouse.up (onSelection + juce::Point<int> (40, 0));
    longest.note (whileWriting.longest(), std::string (ring.name) + ": a step while the take is written");
    session.editor->getTakeFiles().getLastExportFile().deleteFile();
    std::printf ("  dragging out the whole ring: the handler %.2f ms; written in %.2f s over %zu steps, the longest %.2f ms\n",
                 handler, written / 1000.0, whileWriting.steps.size(), whileWriting.longest());

    // Letting go of the take and freezing again, each with the steps that draw the view, while
    // the host plays. Last, Refresh.
    session.transport.playing = true;
    session.play (10 * second, true);
    auto& freeze = support::find<juce::Button> (*session.editor, "freeze");

    for (const char* what : { "letting go of the view", "freezing it" })
    {
        const double click = millisecondsFor ([&] { support::click (freeze); });
        Steps after;

        do
            after.add (session.step (true));
        while (! session.view().isPictureComplete() && after.steps.size() < 600);

        longest.note (std::max (click, after.longest()), std::string (ring.name) + ": " + what);
        std::printf ("  %s %.2f ms, then %zu steps to draw it, the longest %.2f ms\n", what, click, after.steps.size(), after.longest());
    }

    // Emptying the ring with Refresh, and the step that starts the window's copy afresh.
    const double refresh = millisecondsFor ([&] { support::find<juce::Button> (*session.editor, "refresh").onClick(); });
    const auto afresh = session.stepWithoutAudio();
    longest.note (std::max ({ refresh, afresh.tickMs, afresh.paintMs }), std::string (ring.name) + ": Refresh, or the step after it");
    std::printf ("  Refresh %.2f ms, the step after it %.2f ms\n", refresh, std::max (afresh.tickMs, afresh.paintMs));
}

// Choosing each length in the preferences while the host plays, at a rate: the choice itself
// (the ring sized anew) and the steps after it until the picture is drawn, the longest of all.
void benchmarkChoosingLengths (double rate, LongestStep& longest)
{
    const std::string name = rate >= 96000.0 ? "192 kHz" : "48 kHz";
    Session session ({ "2 min", rate, 120.0 });
    session.transport.playing = true;
    session.play ((std::int64_t) rate * 5, true);
    session.editor->showPreferences();
    auto& lengths = support::find<juce::ComboBox> (*session.editor, "bufferLength");
    double worst = 0.0;

    for (const int item : { 2, 3, 1 }) // 5, 10 and 2 minutes
    {
        const double choice = millisecondsFor ([&] { lengths.setSelectedId (item, juce::sendNotificationSync); });
        Steps after;

        do
            after.add (session.step (true));
        while ((! session.view().isPictureComplete() || after.steps.size() < 30) && after.steps.size() < 600);

        worst = std::max ({ worst, choice, after.longest() });
        std::printf ("  %s: choosing %s %.2f ms, then %zu steps, the longest %.2f ms\n", name.c_str(), lengths.getText().toRawUTF8(), choice,
                     after.steps.size(), after.longest());
    }

    longest.note (worst, "choosing each length at " + name);
    goal ("longest message-thread step choosing each length at " + name, worst, " ms", 1000.0 / 60.0, "<= one 60 Hz frame, 16.67 ms");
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

    // The process's first instance has the window's fonts loaded once the host idles after it,
    // so that its first window need not.
    std::unique_ptr<QuillomatAudioProcessor> firstInstance;
    const double loading = millisecondsFor ([&] { firstInstance = std::make_unique<QuillomatAudioProcessor>(); });
    const double idling = millisecondsFor (support::dispatchPendingMessages);
    firstInstance.reset();
    std::printf ("the process's first instance: made in %.2f ms; the window's fonts loaded after it, as the host idles, in %.2f ms\n",
                 loading, idling);

    LongestStep longest;

    for (const auto& ring : rings)
        benchmarkFrames (ring, baseline, longest);

    benchmarkSteps (rings[3], longest);

    for (const double rate : { 48000.0, 192000.0 })
        benchmarkChoosingLengths (rate, longest);

    benchmarkQuietWindow();
    std::printf ("the longest message-thread step: %.2f ms (%s)\n", longest.ms, longest.what.c_str());
    goal ("longest message-thread step", longest.ms, " ms", 1000.0 / 60.0, "<= one 60 Hz frame, 16.67 ms");

    benchmarkSummary();

    for (const auto& line : goals)
        std::printf ("%s\n", line.c_str());

    return 0;
}
