// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <string_view>

namespace quillomat
{

// Whether text is XML one level deep and nothing more: an optional declaration, then a root
// element that is either empty or holds only empty elements of one child name, every element
// with attributes only, each a plain ASCII XML name and a quoted value without markup. This is
// all the plug-in ever writes (its project state and its preferences file), and it is checked
// in one pass without recursion, so that no text, however deep or long, reaches a recursive
// parser, and no name reaches one that XML does not allow. The text must be well-formed UTF-8
// with no control characters but tabs and line breaks. An empty childTag allows no children.
bool isShallowXml (std::string_view text, std::string_view rootTag, std::string_view childTag) noexcept;

} // namespace quillomat
