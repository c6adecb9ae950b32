// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// quillomat-pictures OUTDIR: PNG pictures of the plug-in window in its main states, painted
// without a display from the plug-in's own code. A built-in song of plucked notes plays
// through the processor while the window ticks, as it would in a host; the window's
// controls are clicked as a user would click them. Then the transport stops, Playback
// Capture selects the take, and the take is exported as the window's drag-out would export
// it, once in each format: the files land in OUTDIR (the takes folder here) beside the
// picture of the window with the take selected. Last two more takes are played and the
// window shows the marks of all three. One more picture shows what the window says when
// memory runs short. The last two show a session that ended unexpectedly: the kept histories'
// list, and the history shown in the view with its take selected.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "engine/HistoryFile.h"

#include "support/Components.h"
#include "support/LowMemory.h"
#include "support/PlayHead.h"
#include "support/PrivateHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

using quillomat::support::click;
using quillomat::support::press;
using quillomat::support::find;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 800; // one 60 Hz tick of audio at 48 kHz

// Plucked notes, two a second, panned left and right, with rests.
float song (int channel, juce::int64 index)
{
    const double t = (double) index / sampleRate;
    const int note = (int) (t * 2.0);
    const double sinceOnset = t - note * 0.5;

    if (note % 8 == 7)
        return 0.0f; // a rest

    static const double pitches[] = { 220.0, 277.18, 329.63, 440.0, 392.0, 329.63, 246.94 };
    const double pitch = pitches[note % 7];
    const double envelope = std::exp (-sinceOnset * 6.0) * (0.35 + 0.25 * ((note * 37) % 5) / 4.0);
    const double pan = (note % 2 == 0) ? 0.8 : 0.45;
    const double gain = channel == 0 ? pan : 1.0 - pan;
    const double tone = std::sin (juce::MathConstants<double>::twoPi * pitch * t)
                        + 0.3 * std::sin (juce::MathConstants<double>::twoPi * pitch * 2.01 * t);
    return (float) (gain * envelope * tone);
}

class Session
{
public:
    // Prepared as a host prepares, or never (the standalone recorder without an audio device).
    explicit Session (bool prepared = true)
    {
        processor.setPlayHead (&transport);

        if (prepared)
        {
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }
    }

    void openWindow (int width, int height)
    {
        processor.getEngine().getSettings().setEditorSize (width, height);
        editor.reset (dynamic_cast<QuillomatAudioProcessorEditor*> (processor.createEditor()));
    }

    // Plays seconds of the song, one window tick per block; silence while the transport is
    // stopped, as a host's track gives.
    void play (double seconds)
    {
        for (int blocks = (int) (seconds * sampleRate / blockSize); --blocks >= 0;)
        {
            juce::AudioBuffer<float> block (2, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, transport.playing ? song (c, position + i) : 0.0f);

            transport.samplePosition = position; // the host's timeline runs with the song

            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            position += blockSize;
            editor->timerCallback();
        }
    }

    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    // Lets the window's own size settle, as it does some moments after opening.
    void settle()
    {
        juce::Thread::sleep (220);
        tick (20);
    }

    juce::Button& button (const juce::String& id) { return find<juce::Button> (*editor, id); }

    void save (const juce::File& folder, const juce::String& name)
    {
        // The waveform may take a few paints to draw every column.
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        for (int paints = 0; paints < 100 && ! quillomat::support::find<quillomat::WaveformView> (*editor, "waveform").isPictureComplete(); ++paints)
            image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            throw std::runtime_error (("cannot write " + file.getFullPathName()).toStdString());

        std::cout << "  " << file.getFullPathName() << std::endl;
    }

    quillomat::support::TransportPlayHead transport;
    QuillomatAudioProcessor processor;
    std::unique_ptr<QuillomatAudioProcessorEditor> editor;
    juce::int64 position = 0;
};

void describeTake (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw std::runtime_error (("the exported take cannot be read back: " + file.getFullPathName()).toStdString());

    const auto timeline = reader->metadataValues.getValue (juce::WavAudioFormat::bwavTimeReference, {});
    std::cout << "  " << file.getFullPathName() << " (" << juce::String ((double) reader->lengthInSamples / reader->sampleRate, 2)
              << " s, " << reader->sampleRate << " Hz, " << reader->numChannels << " channels, " << reader->bitsPerSample
              << (reader->usesFloatingPointData ? "-bit float" : "-bit")
              << (timeline.isNotEmpty() ? ", played at timeline sample " + timeline : juce::String()) << ")" << std::endl;
}

// What a host that crashed leaves: the history of 40 seconds of the song, played from the
// timeline's 10 s on, with its last 12 seconds a take; its lock gone, never closed.
void leaveCrashedHistory()
{
    namespace history = quillomat::history;
    constexpr int seconds = 40;
    const auto frames = (std::int64_t) sampleRate * seconds;

    history::Header header;
    header.sampleRate = sampleRate;
    header.ringSamples = (std::int64_t) sampleRate * 120;
    header.startedMs = juce::Time::currentTimeMillis() - 3'600'000;
    header.lastWrittenMs = header.startedMs + seconds * 1000;
    header.host = "Ardour";
    header.track = "Guitar";
    juce::String why;
    const auto writer = history::Writer::create (history::defaultFolder(), header, why);

    if (writer == nullptr)
        throw std::runtime_error (("cannot leave a history: " + why).toStdString());

    std::vector<float> interleaved;
    interleaved.reserve ((size_t) frames * 2);

    for (juce::int64 i = 0; i < frames; ++i)
        interleaved.insert (interleaved.end(), { song (0, i), song (1, i) });

    header.endPosition = frames;
    header.points = { { 0, (std::int64_t) sampleRate * 10, true } };
    header.takes = { { frames - (std::int64_t) sampleRate * 12, frames - 4800 } };

    if (! writer->writeFrames (0, interleaved.data(), (int) frames) || ! writer->writeHeader (header))
        throw std::runtime_error (("cannot leave a history: " + writer->getError()).toStdString());
}

void makePictures (const juce::File& folder)
{
    {
        Session waiting;
        waiting.openWindow (1200, 560);
        waiting.tick (30);
        waiting.save (folder, "waiting");
    }

    {
        // The standalone recorder where no audio device could be opened.
        Session noInput (false);
        noInput.processor.setAudioInputOpen (false);
        noInput.openWindow (1200, 560);
        noInput.tick (30);
        noInput.save (folder, "no-input");
    }

    {
        // Ten minutes chosen in a host with room for only five: 220 MiB do not fit, 110 do.
        Session shortOfMemory;
        shortOfMemory.openWindow (1200, 560);
        {
            const quillomat::support::AddressSpaceCap cap (150);
            shortOfMemory.processor.getEngine().setBufferLengthSeconds (600.0);
            shortOfMemory.tick (1);
        }
        shortOfMemory.settle();
        shortOfMemory.transport.playing = true;
        shortOfMemory.play (8.0);
        shortOfMemory.save (folder, "low-memory");
        shortOfMemory.processor.getEngine().setBufferLengthSeconds (120.0); // the preferences the next window starts from
    }

    Session s;
    s.processor.getEngine().getSettings().setZoomFactor (8.0f); // the last 15 seconds
    s.processor.getEngine().getSettings().setTakesFolder (folder);
    s.openWindow (1200, 560);
    s.settle();
    s.transport.playing = true;
    s.play (12.0);
    s.save (folder, "live");

    click (s.button ("mid"));
    s.save (folder, "mid");
    click (s.button ("side"));
    s.save (folder, "side");
    click (s.button ("stereo"));

    s.editor->showPreferences();
    s.save (folder, "preferences");
    click (s.button ("grid"));
    s.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    s.tick (1);
    s.save (folder, "grid");
    click (s.button ("grid"));

    click (s.button ("freeze"));
    s.tick (12);
    s.save (folder, "frozen");
    click (s.button ("freeze"));

    // Playback Capture: the transport stops and the take is selected, ready to drag. A stop
    // ends what played so far; a start lets go of it, and three seconds later comes the take.
    s.transport.playing = false;
    s.play (0.5);
    s.transport.playing = true;
    s.play (3.0);
    s.transport.playing = false;
    s.play (0.5);
    s.settle();
    s.save (folder, "take");

    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "QuillomatExport*"))
        old.deleteFile();

    std::cout << "The take Playback Capture selected, exported as the drag-out exports it, in each format:" << std::endl;

    for (const auto& format : quillomat::takeFormats)
    {
        s.processor.getEngine().getSettings().setTakeFormat (format.format);

        if (! s.editor->getTakeFiles().exportSelection())
            throw std::runtime_error ("the take could not be exported");

        describeTake (s.editor->getTakeFiles().getLastExportFile());
    }

    std::cout << "The window with that take selected:\n  " << folder.getChildFile ("take.png").getFullPathName() << std::endl;

    // Saved from the selection's menu (the FLAC just written): the window says where it is.
    s.editor->getTakeFiles().actOnSelection (quillomat::TakeFiles::Action::save);
    s.tick (1);
    s.save (folder, "saved");
    s.processor.getEngine().getSettings().setTakeFormat (quillomat::TakeFormat::wavFloat32);

    // Two more takes; back to the live view, the three are marked along the top.
    for (const double seconds : { 2.0, 2.5 })
    {
        s.transport.playing = true;
        s.play (seconds);
        s.transport.playing = false;
        s.play (0.5);
    }

    s.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    s.play (0.5);
    s.settle();
    s.save (folder, "markers");
    s.editor.reset();

    // A host crashed: the next window tells of it and lists the kept histories (the closed ones
    // of the sessions above too); the crashed one is shown with its take selected.
    leaveCrashedHistory();
    Session after;
    after.openWindow (1200, 560);
    after.settle();
    after.save (folder, "recovery-notice");
    press (after.button ("showHistories"));
    after.tick (2);
    after.save (folder, "history-list");

    auto& list = find<quillomat::RecoveryPanel> (*after.editor, "recoveryPanel");

    for (size_t row = 0; row < list.getRows().size(); ++row)
        if (list.getRows()[row].text.endsWith ("ended unexpectedly"))
            list.chooseRow ((int) row);

    press (after.button ("openHistory"));
    after.settle();
    const auto& marks = find<quillomat::TakeMarkers> (*after.editor, "takeMarkers").getMarks();

    if (marks.empty())
        throw std::runtime_error ("the recovered history's take is not marked");

    // The take's mark pressed, as a user presses it.
    quillomat::support::Mouse (*after.editor).click ({ after.editor->getWaveformBounds().getX() + marks[0].getStart() + 2,
                                                      after.editor->getWaveformBounds().getY() + 3 });
    after.settle();
    after.save (folder, "recovered");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quillomat-pictures OUTDIR" << std::endl;
        return 2;
    }

    // The window's preferences file goes to a private home, not the user's.
    quillomat::support::PrivateHome home;

    // Takes are exported where the pictures go (the takes folder is set there too), not into
    // the system's temporary folder.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;

    try
    {
        std::cout << "Pictures of the Quillomat window:" << std::endl;
        makePictures (folder);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << std::endl;
        result = 1;
    }

    return result;
}
