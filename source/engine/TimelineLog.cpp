// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "TimelineLog.h"

#include <algorithm>

namespace quillomat
{

void TimelineLog::noteBlock (std::uint32_t generation, std::int64_t position, int numSamples, std::optional<std::int64_t> timeline) noexcept
{
    // A stopped block gets timeline 0 and playing 0, so stopped blocks differ only in where they
    // lie.
    const Point here { position, timeline.value_or (0), generation, timeline.has_value() ? 1u : 0u };
    // A block runs on when it starts where the last one ended, in the same recording and play
    // state, and while playing at the timeline counted on: after 512 samples at position 1000,
    // timeline 48000, a block at 1512, timeline 48512, adds no point.
    const bool runsOn = started && here.generation == next.generation && here.position == next.position
                        && here.playing == next.playing && (here.playing == 0 || here.timeline == next.timeline);

    if (! runsOn)
        points.append (here);

    started = true;
    next = here;
    next.position += numSamples;
    next.timeline += numSamples;
}

std::optional<std::int64_t> TimelineLog::timelineAt (std::uint32_t generation, std::int64_t position) const
{
    // None before the oldest point kept.
    return timelineAmong (pointsOf (generation), position);
}

std::vector<TimelineLog::Point> TimelineLog::pointsOf (std::uint32_t generation) const
{
    std::vector<Point> found;

    for (const auto& point : points.newestFirst())
        if (point.generation == generation)
            found.push_back (point);

    // The ring is walked newest first, and timelineAmong searches oldest-first points from the
    // back.
    std::reverse (found.begin(), found.end());
    return found;
}

} // namespace quillomat
