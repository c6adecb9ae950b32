// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A copy of an icon with every path directly inside it filled in one colour. Nested groups,
// images, text and strokes are left as they are; a drawable that is not a group is copied
// unchanged.
std::unique_ptr<juce::Drawable> recolourDrawable (const juce::Drawable& source, juce::Colour colour);
