// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "engine/ShallowXml.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// What reaches JUCE's parser: only what the plug-in writes, attribute by attribute.
TEST (ShallowXml, TakesOnlyPlainAttributesOneLevelDeep)
{
    const std::pair<const char*, bool> cases[] = {
        { R"(<S a="1" b.c-d='x &gt; y' _e:f="2"/>)", true },
        { R"(<?xml version="1.0"?> <S a="1"><V name="n" val="v"/><V/></S>)", true },
        { R"(<S a="1 > 0"/>)", true }, // '>' inside a value is text
        { R"(<S 1a="1"/>)", false },    // a name starting with a digit
        { R"(<S -a="1"/>)", false },
        { R"(<S a$="1"/>)", false },
        { "<S \xc3\xa9=\"1\"/>", false }, // a name beyond ASCII
        { R"(<S a=1/>)", false },        // an unquoted value
        { R"(<S a="1/>)", false },       // an open quote
        { R"(<S a="<V/>"/>)", false },   // markup in a value
        { R"(<S a/>)", false },
        { R"(<S a="1"><V><V/></V></S>)", false },
        { R"(<Sx a="1"/>)", false },
    };

    for (const auto& [text, shallow] : cases)
        EXPECT_EQ (quillomat::isShallowXml (text, "S", "V"), shallow) << text;
}
} // namespace
