// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "RecentLog.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillomat
{

// The timeline sample of a position among a recording's points (oldest first; each with a
// position, a timeline sample and whether the transport played): counted on from the last point
// at or before it, none when that point was not playing or there is none.
template <typename Points>
std::optional<std::int64_t> timelineAmong (const Points& oldestFirst, std::int64_t position)
{
    for (auto point = oldestFirst.rbegin(); point != oldestFirst.rend(); ++point)
        if (point->position <= position)
            return point->playing ? std::optional<std::int64_t> (point->timeline + (position - point->position)) : std::nullopt;

    return std::nullopt;
}

// Where the recording lies on the host's timeline. While the transport plays, each recorded
// sample has the timeline sample the play head gave it; the log keeps only the points where
// that stopped running on with the recording (a start, a stop, a loop, a locate, or audio
// not recorded while the view was held), so a ring position maps to its timeline sample by
// counting on from the last point before it.
//
// Threads: noteBlock runs on the audio thread and never locks, allocates or waits; timelineAt
// on any other thread (the hand-over is RecentLog's).
class TimelineLog
{
public:
    // Enough points for a two-bar loop at 120 bpm around a 10-minute ring.
    static constexpr std::size_t capacity = 1024;

    // A block of numSamples written at ring position `position` of recording `generation`;
    // the timeline sample of its first sample while the transport plays, or none.
    void noteBlock (std::uint32_t generation, std::int64_t position, int numSamples, std::optional<std::int64_t> timeline) noexcept;

    // The timeline sample of a ring position of a recording: none when it was recorded with the
    // transport stopped, or so long ago that the log no longer reaches back to it.
    std::optional<std::int64_t> timelineAt (std::uint32_t generation, std::int64_t position) const;

    struct Point
    {
        std::int64_t position = 0;
        std::int64_t timeline = 0;
        std::uint32_t generation = 0;
        std::uint32_t playing = 0;
    };

    // The points of a recording the log still holds, oldest first: from each on, the recording
    // ran on with the timeline (while playing) until the next.
    std::vector<Point> pointsOf (std::uint32_t generation) const;

private:
    RecentLog<Point, capacity> points;

    // The audio thread's own: where the next block runs on without a new point.
    bool started = false;
    Point next;
};

} // namespace quillomat
