// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The waveform's picture kept from frame to frame must show exactly what drawing the whole
// envelope at once shows: drawn in pieces, moved along column by column, or drawn anew.

#include "EditorSupport.h"

#include "support/HostPaint.h"
#include "ui/Backdrop.h"
#include "ui/EnvelopeStrip.h"
#include "ui/WaveformGeometry.h"

#include <cmath>
#include <random>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
const juce::Rectangle<int> window { 0, 0, 900, 420 };

// Drawn in another place of an image, the outline's curved joins land on slightly different
// sub-pixel positions: a pixel may come out a level or two of 255 apart.
constexpr int roundingLevels = 2;
const juce::Rectangle<int> plot = geometry::plotArea (window.getWidth(), window.getHeight());

// A full ring of noise whose loudness swells and falls, so that neighbouring columns differ.
struct Recording
{
    static constexpr int total = 400'000;
    std::vector<float> left = std::vector<float> (total), right = std::vector<float> (total);
    WaveformSummary summary;

    Recording()
    {
        std::mt19937 rng (7);
        std::normal_distribution<float> noise (0.0f, 1.0f);

        for (int i = 0; i < total; ++i)
        {
            const float swell = 0.05f + 0.3f * (1.0f + std::sin ((float) i * 0.0007f));
            left[(size_t) i] = swell * noise (rng);
            right[(size_t) i] = swell * noise (rng);
        }

        summary.resetToSilence (total);
        summary.update ({ left.data(), right.data() }, 0, total);
    }

    // The window of visible samples from start on, with everything up to its end recorded.
    EnvelopeSource window (int start, int visible) const
    {
        EnvelopeSource source;
        source.channels = { left.data(), right.data() };
        source.totalSamples = source.validSamples = total;
        source.visibleSamples = visible;
        source.viewStart = start % total;
        source.summary = &summary;
        source.recordedUpTo = 2 * total; // nothing new: the same recording throughout
        return source;
    }
};

EnvelopePicture::Look aLook (int visible)
{
    EnvelopePicture::Look look;
    look.colour = juce::Colour (0xff4fc3f7);
    look.ampScale = 1.5f;
    look.staleness = 0.3f;
    look.level = 0.4f;
    look.pulsePhase = 1.0f;
    look.visibleSamples = visible;
    return look;
}

// The window's background with the whole envelope drawn at once over it.
juce::Image wholePicture (const EnvelopePicture& picture, const EnvelopePicture::Look& look)
{
    juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), false);
    juce::Graphics g (image);
    paintBackground (g, window);
    picture.draw (g, plot, { 0, picture.getColumns() }, look);
    return image;
}

// Noise at a level, different from call to call.
SampleFunction noise (float level)
{
    auto rng = std::make_shared<std::mt19937> (11);
    return [rng, level] (int, int) { return std::normal_distribution<float> (0.0f, level) (*rng); };
}

juce::Image paintStrip (EnvelopeStrip& strip)
{
    juce::Image image (juce::Image::RGB, strip.getWidth(), strip.getHeight(), false);

    for (int paints = 0; paints < 100 && (paints == 0 || ! strip.isComplete()); ++paints)
    {
        juce::Graphics g (image);
        strip.paintEntireComponent (g, false);
    }

    return image;
}
} // namespace

TEST (Picture, DrawnInPiecesItIsTheWholePicture)
{
    const Recording recording;

    for (const int visible : { 20'000, Recording::total })
    {
        EnvelopePicture picture;
        picture.update (recording.window (1234, visible), 1.0f, plot.getWidth());
        const auto look = aLook (visible);

        juce::Image background (juce::Image::RGB, window.getWidth(), window.getHeight(), false);
        {
            juce::Graphics g (background);
            paintBackground (g, window);
        }

        auto pieces = background.createCopy();
        juce::Graphics g (pieces);

        // Each piece over its own stretch of the background, as the kept picture draws them.
        for (int start = 0, size = 1; start < picture.getColumns(); start += size, size = size * 3 + 1)
        {
            {
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (plot.getX() + start, 0, size, window.getHeight());
                g.drawImageAt (background, 0, 0);
            }

            picture.draw (g, plot, { start, start + size }, look);
        }

        EXPECT_EQ (differingPixels (pieces, wholePicture (picture, look), roundingLevels), 0) << visible;
    }
}

// The strip over the middle of the plot, moved along by a few columns at a time as a live view
// moves, then panned back, against the whole picture drawn at once for where it ends up.
TEST (Picture, TheStripMovedAlongShowsTheWholePicture)
{
    const Recording recording;

    for (const int visible : { 9'000, 90'000, Recording::total })
    {
        const int columns = plot.getWidth();
        const int spc = geometry::samplesPerColumn (visible, columns);
        const auto look = aLook (visible);

        EnvelopePicture picture;
        EnvelopeStrip strip (picture);
        strip.setBounds (plot.getX() + 16, 0, columns - 52, plot.getBottom() + 20);
        strip.setWindow (window);
        strip.setLook (look);

        int start = 0;
        const int steps[] = { 0, 1, 3, 1, 40, 2, -5, -1, 7 };

        for (const int step : steps)
        {
            start = (start + step * spc + Recording::total) % Recording::total;
            picture.invalidate();
            const auto change = picture.update (recording.window (start, visible), 1.0f, columns);
            EXPECT_FALSE (change.everything && step != 0) << visible << " step " << step;
            strip.pictureChanged (change);
            paintStrip (strip);
        }

        const auto whole = wholePicture (picture, look).getClippedImage (strip.getBounds());
        EXPECT_EQ (differingPixels (paintStrip (strip), whole, roundingLevels), 0) << visible;

        // The columns worked out along the way are those of a picture built afresh.
        EnvelopePicture fresh;
        fresh.update (recording.window (start, visible), 1.0f, columns);
        EXPECT_EQ (fresh.getCache().topEdge, picture.getCache().topEdge) << visible;
        EXPECT_EQ (fresh.getCache().bottomEdge, picture.getCache().bottomEdge) << visible;
    }
}

// The whole window, live: after minutes of audio scrolled through column by column, the frame
// is the one a picture drawn anew gives, at zoom 1 and 64; and so it is for a window opened
// again, which fills in the ring's history a stretch per tick. The audio is loud enough
// throughout for the input level, which new columns are drawn with, to stay at its top.
TEST_F (EditorTest, AScrolledLiveWindowPaintsAsOneDrawnAnew)
{
    for (const float zoom : { 1.0f, 64.0f })
    {
        restart();
        prepare (48000.0);
        processor->getEngine().getSettings().setZoomFactor (zoom);
        open();

        std::mt19937 rng (3);
        std::normal_distribution<float> noise (0.0f, 0.25f);
        feedWhileTicking (3 * 48'000 * 60, [&] (int, int i) { return noise (rng) * (1.0f + 0.6f * (float) ((i / 30'000) % 4)); });

        const auto scrolled = paintComponent (*editor);
        view().redrawPicture();
        EXPECT_EQ (differingPixels (scrolled, paintComponent (*editor), roundingLevels), 0) << zoom;

        open();
        paintComponent (*editor);

        for (int ticks = 0; ticks < 80; ++ticks) // the history, and the glow settled
        {
            tick();
            paintComponent (*editor);
        }

        const auto filledIn = paintComponent (*editor);
        view().redrawPicture();
        EXPECT_EQ (differingPixels (filledIn, paintComponent (*editor), roundingLevels), 0) << zoom << ", opened again";
    }
}

// A host paints only what the window asks to have painted again. Painted that way through
// scrolling, zooming, freezing, selecting, the channel modes and letting go, the frame is the
// one a paint of the whole window gives.
TEST_F (EditorTest, PaintedOnlyWhereItAsksTheWindowShowsWhatAFullPaintShows)
{
    prepare (48000.0);
    open();
    support::HostFrame host (*editor);
    feedWhileTicking (2 * 48'000 * 60 + 100'000, noise (0.3f));

    // Until the window asks for nothing more, or (while something animates) right after a paint.
    // Drawn under different clips, the outline's cap in the plot's last column may come out a
    // few levels apart.
    auto compare = [&] (const char* after)
    {
        for (int ticks = 0; ticks < 100; ++ticks)
        {
            tick();

            if (! host.paintAsked() && view().isPictureComplete())
                break;
        }

        EXPECT_EQ (differingPixels (host.getFrame(), paintComponent (*editor), roundingLevels + 1), 0) << after;
    };

    auto steps = [&] (int ticks, float level)
    {
        for (int t = 0; t < ticks; ++t)
        {
            feed (800, noise (level));
            tick();
            host.paintAsked();
        }
    };

    steps (120, 0.3f);
    compare ("scrolling at zoom 1");

    slider ("zoom").setValue (64.0, juce::sendNotificationSync);
    steps (120, 0.3f);
    compare ("scrolling at zoom 64");

    steps (60, 0.0f);
    compare ("scrolling into silence");

    click (button ("freeze"));
    steps (30, 0.3f);
    view().getSelectionLayer().select (view().getViewStart() + 1000, view().getViewStart() + 20'000);
    steps (5, 0.3f);
    compare ("held, with a selection");

    // A file being written for the selection fills it a band at a time.
    for (const float written : { 0.2f, 0.55f, 0.3f, 1.0f })
    {
        view().getSelectionLayer().showExportProgress (written);
        host.paintAsked();
    }

    compare ("a file being written for the selection");
    view().getSelectionLayer().showExportProgress (std::nullopt);
    compare ("the file written");

    click (button ("mid"));
    steps (5, 0.3f);
    compare ("mid");
    click (button ("stereo"));

    click (button ("freeze"));
    slider ("zoom").setValue (4.0, juce::sendNotificationSync);
    steps (60, 0.3f);
    compare ("live again at zoom 4");
}
