// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Resources.h"

std::unique_ptr<juce::Drawable> recolourDrawable (const juce::Drawable& source, juce::Colour colour)
{
    auto copy = source.createCopy();

    if (auto* group = dynamic_cast<juce::DrawableComposite*> (copy.get()))
        for (auto* child : group->getChildren())
            if (auto* path = dynamic_cast<juce::DrawablePath*> (child))
                path->setFill (juce::FillType (colour));

    return copy;
}
