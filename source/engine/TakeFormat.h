// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillomat
{

// The file formats a take is written in.
enum class TakeFormat
{
    wavFloat32, // the default: every sample exactly as recorded
    wav24,
    wav16,
    flac24
};

struct TakeFormatInfo
{
    TakeFormat format;
    std::string_view key;       // as the preferences file keeps it
    std::string_view name;      // as the preferences panel shows it
    std::string_view extension; // with its dot
    int bitsPerSample;
};

inline constexpr std::array<TakeFormatInfo, 4> takeFormats { {
    { TakeFormat::wavFloat32, "wav-float32", "WAV 32-bit float", ".wav", 32 },
    { TakeFormat::wav24, "wav-24", "WAV 24-bit", ".wav", 24 },
    { TakeFormat::wav16, "wav-16", "WAV 16-bit", ".wav", 16 },
    { TakeFormat::flac24, "flac-24", "FLAC 24-bit", ".flac", 24 },
} };

constexpr const TakeFormatInfo& infoOf (TakeFormat format) noexcept
{
    return takeFormats[(size_t) format];
}

// The format a preferences key names, if it names one.
constexpr std::optional<TakeFormat> takeFormatForKey (std::string_view key) noexcept
{
    for (const auto& info : takeFormats)
        if (info.key == key)
            return info.format;

    return std::nullopt;
}

} // namespace quillomat
