// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include "WaveformGeometry.h"
#include "engine/Settings.h"

#include <cmath>

namespace quillomat
{

// The span of the ring the waveform view shows: its zoom, the ring index at its left edge and
// how many samples it spans. A value; the view keeps one.
struct ViewWindow
{
    float zoom = 1.0f;
    int start = 0;  // ring index of the leftmost sample
    int length = 0; // samples shown

    // The samples a window spans at a zoom: the ring's length over the zoom, at least
    // minimumWindowSamples and at most the ring, and no more than has been recorded. The one
    // rule for the zoom control, the wheel and a held take.
    static int windowFor (float zoom, int totalSamples, int validSamples) noexcept
    {
        const int window = geometry::zoomWindow (totalSamples, zoom);
        return validSamples > 0 ? std::min (validSamples, window) : window;
    }

    // The zoom a wheel step of deltaY gives: on the zoom control's steps, within its range.
    static float zoomAfterWheel (float zoom, float deltaY) noexcept
    {
        const double stepped = std::round (((double) zoom + zoomStep * deltaY * 125.0) / zoomStep) * zoomStep;
        return (float) std::clamp (stepped, (double) Settings::minZoom, (double) Settings::maxZoom);
    }

    static constexpr double zoomStep = 0.1; // the zoom control's interval
};

} // namespace quillomat
