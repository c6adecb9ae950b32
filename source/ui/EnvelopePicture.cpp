// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "EnvelopePicture.h"
#include "WaveformGeometry.h"

#include <cmath>

namespace quillomat
{
namespace
{
const juce::PathStrokeType::JointStyle envelopeJoint = juce::PathStrokeType::curved;
const juce::PathStrokeType::EndCapStyle envelopeCap = juce::PathStrokeType::rounded;

// The glow's three strokes, from the thinnest: alpha (times the glow) and width.
constexpr std::pair<float, float> glowStrokes[] = { { 0.22f, 2.0f }, { 0.14f, 3.4f }, { 0.08f, 5.0f } };
constexpr float glowStrokeStep = 0.08f; // each stroke lies this much below the one before

constexpr int smoothingReach = 2; // columns on each side that smoothing mixes in

// How far index to lies ahead of index from, going forward around a ring of total.
std::int64_t forwardDistance (std::int64_t from, std::int64_t to, int total) noexcept
{
    return wrapIndex (to - from, total);
}

// Adds range to the sorted, disjoint ranges, merging where they touch.
void addRange (std::vector<juce::Range<int>>& ranges, juce::Range<int> range)
{
    if (range.isEmpty())
        return;

    std::vector<juce::Range<int>> merged;

    for (const auto& r : ranges)
    {
        if (r.getEnd() < range.getStart() || r.getStart() > range.getEnd())
            merged.push_back (r);
        else
            range = range.getUnionWith (r);
    }

    merged.push_back (range);
    std::sort (merged.begin(), merged.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    ranges.swap (merged);
}

juce::Path makeEnvelopePath (const std::vector<float>& top, const std::vector<float>& bottom, juce::Range<int> columns,
                             juce::Rectangle<int> plot, float ampScale)
{
    juce::Path path;
    path.preallocateSpace (4 * columns.getLength() + 8);

    const auto x0 = (float) plot.getX();
    auto yOf = [&] (float fraction)
    { return geometry::envelopeY (fraction, ampScale, (float) plot.getY(), (float) plot.getHeight()); };

    // One closed outline: the lower edge left to right, then the upper edge back.
    path.startNewSubPath (x0 + (float) columns.getStart(), yOf (bottom[(size_t) columns.getStart()]));

    for (int j = columns.getStart() + 1; j < columns.getEnd(); ++j)
        path.lineTo (x0 + (float) j, yOf (bottom[(size_t) j]));

    for (int j = columns.getEnd() - 1; j >= columns.getStart(); --j)
        path.lineTo (x0 + (float) j, yOf (top[(size_t) j]));

    path.closeSubPath();
    return path;
}
} // namespace

//==============================================================================
EnvelopePicture::Grid EnvelopePicture::gridOf (const EnvelopeSource& source, int columns)
{
    Grid grid;
    grid.hasData = source.channels.left != nullptr && source.totalSamples > 0 && source.visibleSamples > 0 && columns > 0;
    grid.samplesPerColumn = geometry::samplesPerColumn (source.visibleSamples, columns);
    grid.totalSamples = source.totalSamples;
    grid.viewStart = grid.hasData ? (int) forwardDistance (0, source.viewStart, source.totalSamples) : 0;
    grid.columns = columns;
    grid.channelMode = source.channelMode;
    grid.full = source.validSamples >= source.totalSamples;
    grid.recordedUpTo = source.recordedUpTo;
    return grid;
}

// Whether the window now is the built one moved by whole columns over the same recording.
bool EnvelopePicture::movedAlong (const Grid& now, int& shift) const
{
    if (! built.hasData || ! now.hasData || now.samplesPerColumn != built.samplesPerColumn
        || now.totalSamples != built.totalSamples || now.columns != built.columns
        || now.channelMode != built.channelMode || now.full != built.full)
        return false;

    const auto recorded = now.recordedUpTo - built.recordedUpTo;

    if (recorded < 0 || recorded >= now.totalSamples)
        return false;

    const int spc = now.samplesPerColumn;
    const auto ahead = forwardDistance (built.viewStart, now.viewStart, now.totalSamples);
    const auto back = now.totalSamples - ahead;

    if (ahead % spc == 0 && ahead / spc < now.columns)
        shift = (int) (ahead / spc);
    else if (back % spc == 0 && back / spc < now.columns)
        shift = -(int) (back / spc);
    else
        return false;

    return true;
}

// The columns that draw any sample at these recording positions (geometry::columnsDrawing works
// from offsets into the window instead). A window longer than the ring shows its first samples
// again in its last column.
void EnvelopePicture::columnsOfPositions (juce::Range<std::int64_t> positions, int viewStart, const Grid& now, std::vector<juce::Range<int>>& into)
{
    const auto recorded = std::min (positions.getLength(), (std::int64_t) now.totalSamples);

    if (recorded <= 0)
        return;

    const int total = now.totalSamples, spc = now.samplesPerColumn;
    const auto first = forwardDistance (viewStart, positions.getStart(), total);
    const juce::Range<std::int64_t> pieces[] = { { first, std::min (first + recorded, (std::int64_t) total) },
                                                 { 0, std::max ((std::int64_t) 0, first + recorded - total) } };

    for (const auto& piece : pieces)
    {
        if (piece.isEmpty())
            continue;

        for (const std::int64_t offset : { (std::int64_t) 0, (std::int64_t) total })
        {
            const juce::Range<std::int64_t> columns ((piece.getStart() + offset) / spc, (piece.getEnd() - 1 + offset) / spc + 1);
            const auto inView = columns.getIntersectionWith ({ 0, (std::int64_t) now.columns });
            addRange (into, { (int) inView.getStart(), (int) inView.getEnd() });
        }
    }
}

void EnvelopePicture::shiftColumns (int shift)
{
    for (auto* columns : { &rawTop, &rawBottom, &cache.topEdge, &cache.bottomEdge })
    {
        if (shift > 0)
            std::move (columns->begin() + shift, columns->end(), columns->begin());
        else
            std::move_backward (columns->begin(), columns->end() + shift, columns->end());
    }
}

// The columns in range worked out from the samples, and the smoothing around them.
void EnvelopePicture::workOut (const EnvelopeSource& source, juce::Range<int> range)
{
    const int columns = getColumns();
    buildEnvelopeColumns (source, columns, range, rawTop.data(), rawBottom.data());
    const auto smoothed = range.expanded (smoothingReach).getIntersectionWith ({ 0, columns });

    if (columns > 2)
    {
        smoothColumns (rawTop, smoothed, cache.topEdge);
        smoothColumns (rawBottom, smoothed, cache.bottomEdge);
    }
    else
    {
        std::copy (rawTop.begin(), rawTop.end(), cache.topEdge.begin());
        std::copy (rawBottom.begin(), rawBottom.end(), cache.bottomEdge.begin());
    }
}

void EnvelopePicture::samplesChanged (juce::Range<std::int64_t> positions)
{
    changedPositions.push_back (positions);
    cache.valid = false;
}

EnvelopePicture::Change EnvelopePicture::update (const EnvelopeSource& source, float zoom, int columns)
{
    Change change;

    if (cache.valid)
        return change;

    columns = std::max (0, columns);
    const auto now = gridOf (source, columns);
    int shift = 0;
    const bool along = cache.builtZoom == zoom && getColumns() == columns && movedAlong (now, shift);

    cache.valid = true;
    cache.builtZoom = zoom;
    cache.builtTotalSamples = source.totalSamples;
    cache.builtVisibleSamples = source.visibleSamples;
    cache.builtViewStart = now.viewStart;

    if (! along)
    {
        changedPositions.clear();

        for (auto* edge : { &rawTop, &rawBottom, &cache.topEdge, &cache.bottomEdge })
            edge->assign ((size_t) columns, 0.5f);

        if (now.hasData)
            workOut (source, { 0, columns });

        built = now;
        change.everything = true;
        ++cache.revision;
        return change;
    }

    // The columns that came into view are new; those whose samples changed are drawn again
    // where their smoothed edges came out differently.
    std::vector<juce::Range<int>> exposed, recomputed;

    if (shift != 0)
    {
        shiftColumns (shift);
        addRange (exposed, shift > 0 ? juce::Range<int> (columns - shift, columns) : juce::Range<int> (0, -shift));

        // The smoothing holds the edge columns: at the end the picture moved away from, the
        // columns next to it now have no neighbours there.
        addRange (recomputed, shift > 0 ? juce::Range<int> (0, smoothingReach) : juce::Range<int> (columns - smoothingReach, columns));
    }

    columnsOfPositions ({ built.recordedUpTo, now.recordedUpTo }, now.viewStart, now, recomputed);

    for (const auto& positions : changedPositions)
        columnsOfPositions (positions, now.viewStart, now, recomputed);

    changedPositions.clear();
    built = now;

    for (const auto& range : exposed)
        addRange (recomputed, range);

    const auto before = std::make_pair (cache.topEdge, cache.bottomEdge);

    for (const auto& range : recomputed)
        workOut (source, range);

    change.shift = shift;
    change.columns = exposed;

    for (const auto& range : recomputed)
    {
        for (int j = std::max (0, range.getStart() - smoothingReach); j < std::min (columns, range.getEnd() + smoothingReach); ++j)
            if (cache.topEdge[(size_t) j] != before.first[(size_t) j] || cache.bottomEdge[(size_t) j] != before.second[(size_t) j])
                addRange (change.columns, { j, j + 1 });
    }

    // Next to the columns that came into view, the smoothing reaches back into old ones.
    for (const auto& range : exposed)
        addRange (change.columns, range.expanded (smoothingReach).getIntersectionWith ({ 0, columns }));

    if (change.any())
        ++cache.revision;

    return change;
}

//==============================================================================
void EnvelopePicture::draw (juce::Graphics& g, juce::Rectangle<int> plot, juce::Range<int> range, const Look& look) const
{
    const int n = getColumns();
    range = range.getIntersectionWith ({ 0, n });

    if (range.isEmpty())
        return;

    // The outline is built from the columns around the range too, so that its pixels come out
    // as they do in the picture as a whole; its ends lie outside what is drawn.
    const auto pathColumns = range.expanded (reach).getIntersectionWith ({ 0, n });
    const auto envelope = makeEnvelopePath (cache.topEdge, cache.bottomEdge, pathColumns, plot, look.ampScale);

    // The renderer pulls what lies past a clip's right edge into its last pixel column: the clip
    // reaches one column further, and that column is left to the caller to keep or cover.
    const int spill = 2 * reach;
    const int left = range.getStart() == 0 ? plot.getX() - spill : plot.getX() + range.getStart();
    const int right = range.getEnd() == n ? plot.getX() + n + spill : plot.getX() + range.getEnd() + 1;
    const juce::Rectangle<int> columns (left, plot.getY() - 4 * spill, right - left, 2 * plot.getBottom() + 8 * spill);

    const float fresh = 1.0f - look.staleness;
    const float level = look.level;
    const auto colour = look.colour;

    const float glow = juce::jlimit (0.0f, 1.0f, 0.6f * level + fresh * (1.0f + 0.4f * (0.2f + 0.1f * std::sin (0.8f * look.pulsePhase))));

    // Thinner outlines for long windows, thicker with a loud input.
    const float baseWidth = juce::jlimit (1.2f, 1.9f, 1.9f - 0.7f * (float) (look.visibleSamples - 2000) / 198000.0f);
    const float outlineWidth = juce::jlimit (1.2f, 3.0f, 1.2f * level + baseWidth);
    const float scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::Path outline;
    juce::PathStrokeType (outlineWidth, envelopeJoint, envelopeCap)
        .createStrokedPath (outline, envelope, juce::AffineTransform::translation (0.0f, -0.1f), scale);

    // The glow sits a little lower than the envelope, the more so the further down the window.
    auto glowPath = envelope;
    glowPath.applyTransform (juce::AffineTransform::translation (0.0f, -0.15f).scaled (1.0f, 1.01f));
    juce::Path glowOutlines[std::size (glowStrokes)];

    for (size_t k = 0; k < std::size (glowStrokes); ++k)
        if (glowStrokes[k].first * glow > 0.001f)
            juce::PathStrokeType (glowStrokes[k].second, envelopeJoint, envelopeCap).createStrokedPath (glowOutlines[k], glowPath);

    // The renderer's scratch memory for a filled path grows with the rows it covers. Filled in
    // bands of 256 pixel rows, it stays small enough for the allocator to reuse from frame to
    // frame rather than map afresh, which cost about a third of a large frame. Bands must meet
    // on whole pixel rows, so a fractional display scale draws in one band.
    const auto area = outline.getBounds().getUnion (glowPath.getBounds().expanded (3.0f)).getSmallestIntegerContainer().expanded (0, 1).getIntersection (columns);
    const bool wholeScale = scale == std::floor (scale);
    const int bandHeight = wholeScale ? std::max (32, 256 / (int) scale) : std::max (1, area.getHeight());

    for (int y = area.getY(); y < area.getBottom(); y += bandHeight)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area.getX(), y, area.getWidth(), bandHeight);
        float glowOffset = 0.0f;

        for (size_t k = 0; k < std::size (glowStrokes); ++k)
        {
            const float alpha = glowStrokes[k].first * glow;

            if (alpha <= 0.001f)
                continue;

            g.setColour (colour.withAlpha (alpha));
            g.fillPath (glowOutlines[k], juce::AffineTransform::translation (0.0f, glowOffset));
            glowOffset += glowStrokeStep;
        }

        g.setColour (colour.withAlpha (0.16f + 0.12f * fresh));
        g.fillPath (envelope);
        g.setColour (colour.withAlpha (1.0f - 0.2f * look.staleness));
        g.fillPath (outline);
    }
}

} // namespace quillomat
