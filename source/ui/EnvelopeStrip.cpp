// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EnvelopeStrip.h"
#include "Backdrop.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace quillomat
{
namespace
{
constexpr double drawingBudgetMs = 4.0; // a paint stops drawing columns before this long, as near as it can
constexpr int columnsPerStep = 64;      // drawn at a time, newest first
} // namespace

EnvelopeStrip::EnvelopeStrip (const EnvelopePicture& p) : picture (p)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void EnvelopeStrip::setWindow (juce::Rectangle<int> newWindow)
{
    window = newWindow;
    plot = geometry::plotArea (window.getWidth(), window.getHeight());
    image = {};
    redrawAll();
}

void EnvelopeStrip::resized()
{
    image = {};
    redrawAll();
}

// The picture's columns that lie under the strip.
juce::Range<int> EnvelopeStrip::shownColumns() const noexcept
{
    return juce::Range<int> (getX() - plot.getX(), getRight() - plot.getX()).getIntersectionWith ({ 0, picture.getColumns() });
}

juce::Rectangle<int> EnvelopeStrip::areaOf (juce::Range<int> columns) const noexcept
{
    return { plot.getX() + columns.getStart() - getX(), 0, columns.getLength(), getHeight() };
}

void EnvelopeStrip::markPending (juce::Range<int> columns)
{
    columns = columns.getIntersectionWith (shownColumns());

    for (int j = columns.getStart(); j < columns.getEnd(); ++j)
    {
        pendingCount += pending[(size_t) j] == 0 ? 1 : 0;
        pending[(size_t) j] = 1;
    }
}

void EnvelopeStrip::redrawAll()
{
    lastRowsDrawn = getLocalBounds();
    pending.assign ((size_t) picture.getColumns(), 0);
    pendingCount = 0;
    markPending ({ 0, picture.getColumns() });
    repaint();
}

void EnvelopeStrip::pictureChanged (const EnvelopePicture::Change& change)
{
    const int columns = picture.getColumns();

    // A picture for another window is drawn over the old one, newest columns first.
    if (change.everything || (int) pending.size() != columns || columns <= 0)
    {
        ringOffset = 0;
        redrawAll();
        return;
    }

    if (change.shift != 0)
    {
        // The columns move with their drawing: only the ring's offset moves.
        ringOffset = wrapIndex ((std::int64_t) ringOffset + change.shift, columns);

        if (change.shift > 0)
            std::rotate (pending.begin(), pending.begin() + std::min (change.shift, columns), pending.end());
        else
            std::rotate (pending.begin(), pending.end() - std::min (-change.shift, columns), pending.end());

        // Only the columns under the strip are drawn; those that moved in from beside it never were.
        const auto shown = shownColumns();
        std::fill (pending.begin(), pending.begin() + shown.getStart(), 0);
        std::fill (pending.begin() + shown.getEnd(), pending.end(), 0);
        pendingCount = (int) std::count (pending.begin(), pending.end(), 1);
        markPending (change.shift > 0 ? shown.withStart (shown.getEnd() - change.shift) : shown.withLength (-change.shift));

        // The backdrop is the same in every column: only rows the envelope reaches move.
        const auto rows = rowsDrawn();
        repaint (rows.getUnion (lastRowsDrawn).getIntersection (getLocalBounds()));
        lastRowsDrawn = rows;
    }

    // A changed column's outline and glow reach into its neighbours.
    for (const auto& range : change.columns)
    {
        const auto around = range.expanded (EnvelopePicture::reach);
        markPending (around);

        if (change.shift == 0)
            repaint (areaOf (around.getIntersectionWith (shownColumns())));
    }

    // What is on screen until the next move reaches no further than this.
    if (change.shift == 0 && ! change.columns.empty())
        lastRowsDrawn = lastRowsDrawn.getUnion (rowsDrawn());
}

// The rows the envelope's outline and glow reach in the columns under the strip, as the strip's
// own bounds would hold them.
juce::Rectangle<int> EnvelopeStrip::rowsDrawn() const
{
    const auto& cache = picture.getCache();
    const auto shown = shownColumns();

    if (shown.isEmpty())
        return {};

    const auto top = *std::min_element (cache.topEdge.begin() + shown.getStart(), cache.topEdge.begin() + shown.getEnd());
    const auto bottom = *std::max_element (cache.bottomEdge.begin() + shown.getStart(), cache.bottomEdge.begin() + shown.getEnd());
    const auto yOf = [this] (float fraction)
    { return geometry::envelopeY (fraction, look.ampScale, (float) plot.getY(), (float) plot.getHeight()); };

    // The glow hangs a hundredth of its height lower; its widest stroke and the outline reach
    // a few pixels further.
    const int margin = 2 * EnvelopePicture::reach;
    const int first = (int) std::floor (yOf (top)) - margin;
    const int last = (int) std::ceil (1.01f * yOf (bottom)) + margin;
    return juce::Rectangle<int> (0, first, getWidth(), last - first).translated (0, -getY());
}

void EnvelopeStrip::continueDrawing()
{
    if (pendingCount == 0)
        return;

    const auto first = (int) (std::find (pending.begin(), pending.end(), 1) - pending.begin());
    const auto last = (int) (pending.rend() - std::find (pending.rbegin(), pending.rend(), 1));
    repaint (areaOf ({ first, last }));
}

//==============================================================================
// The image and the backdrop column for the strip's size at this pixel density; false when
// there is no memory for them.
bool EnvelopeStrip::prepareImage (int scale)
{
    // A spare column past the ring's end takes what the renderer pulls past a clip's edge.
    const int width = (picture.getColumns() + 1) * scale, height = getBottom() * scale;

    if (image.isValid() && imageScale == scale && image.getWidth() == width && image.getHeight() == height)
        return true;

    image = backdropColumn = {};
    imageScale = scale;

    if (width <= 0 || height <= 0)
        return false;

    try
    {
        image = juce::Image (juce::Image::RGB, width, height, false);

        // One column from the middle of the panel, drawn exactly as the window's background draws
        // it. The renderer pulls what lies past a clip's right edge into its last pixel column,
        // so the column is drawn two wide and the first kept.
        juce::Image columns (juce::Image::RGB, 2, height, false);
        juce::Graphics g (columns);
        g.addTransform (juce::AffineTransform::translation ((float) -plot.getCentreX(), 0.0f).scaled ((float) scale));
        paintBackground (g, window);
        backdropColumn = columns.getClippedImage ({ 0, 0, 1, height }).createCopy();
    }
    catch (const std::bad_alloc&)
    {
        image = backdropColumn = {};
        return false;
    }

    ringOffset = 0;
    imageCleared = true;
    redrawAll();
    return true;
}

void EnvelopeStrip::drawColumns (juce::Range<int> columns)
{
    const int n = picture.getColumns();
    const int firstInImage = wrapIndex ((std::int64_t) ringOffset + columns.getStart(), n);

    // Around the ring's end the columns are drawn in two parts.
    if (firstInImage + columns.getLength() > n)
    {
        const int split = columns.getStart() + (n - firstInImage);
        drawColumns ({ columns.getStart(), split });
        drawColumns ({ split, columns.getEnd() });
        return;
    }

    // The picture draws a pixel column past the range: the next column's pixels are kept aside.
    const juce::Rectangle<int> area (firstInImage * imageScale, 0, columns.getLength() * imageScale, image.getHeight());
    const auto next = juce::Rectangle<int> (area.getRight(), 0, imageScale, image.getHeight()).getIntersection (image.getBounds());
    const auto kept = next.isEmpty() ? juce::Image() : image.getClippedImage (next).createCopy();

    fillRowsFromColumn (backdropColumn, 0, image, area.getUnion (next));

    {
        juce::Graphics g (image);
        g.reduceClipRegion (area.getUnion (next));
        g.addTransform (juce::AffineTransform::translation ((float) (firstInImage - plot.getX() - columns.getStart()), 0.0f)
                            .scaled ((float) imageScale));
        picture.draw (g, plot, columns, look);
    }

    if (kept.isValid())
        juce::Graphics (image).drawImageAt (kept, next.getX(), next.getY());
}

// The columns waiting, newest first, for as long as the budget lasts (at least one run of them).
void EnvelopeStrip::drawPending()
{
    if (imageCleared)
    {
        fillRowsFromColumn (backdropColumn, 0, image, image.getBounds());
        imageCleared = false;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    double longestRun = 0.0;

    while (pendingCount > 0)
    {
        const auto runStarted = juce::Time::getMillisecondCounterHiRes();
        int end = (int) pending.size();

        while (pending[(size_t) end - 1] == 0)
            --end;

        int start = end - 1;

        while (start > 0 && pending[(size_t) start - 1] != 0 && end - start < columnsPerStep)
            --start;

        drawColumns ({ start, end });
        std::fill (pending.begin() + start, pending.begin() + end, 0);
        pendingCount -= end - start;

        // Stops before a run that would likely end past the budget.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestRun = std::max (longestRun, now - runStarted);

        if (now - started + longestRun > drawingBudgetMs)
            break;
    }
}

// Without memory for the image, the strip draws its columns as a frame at a time.
void EnvelopeStrip::paintDirectly (juce::Graphics& g) const
{
    g.setOrigin (-getPosition());
    paintBackground (g, window);
    picture.draw (g, plot, shownColumns(), look);
}

void EnvelopeStrip::paint (juce::Graphics& g)
{
    const float density = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int scale = std::max (1, juce::roundToInt (density));

    if (picture.getColumns() <= 0 || ! prepareImage (scale))
    {
        pending.assign (pending.size(), 0);
        pendingCount = 0;
        paintDirectly (g);
        return;
    }

    drawPending();

    // Image column c holds the picture's column c - ringOffset, around the ring.
    const int n = picture.getColumns();
    const auto toStrip = [&] (int firstColumnX)
    { return juce::AffineTransform::scale (1.0f / (float) scale).translated ((float) firstColumnX, (float) -getY()); };
    const int x = plot.getX() - getX() - ringOffset;
    g.drawImageTransformed (image, toStrip (x));
    g.drawImageTransformed (image, toStrip (x + n));
}

} // namespace quillomat
