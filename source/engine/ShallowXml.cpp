// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "ShallowXml.h"

namespace quillomat
{
namespace
{
// Strict UTF-8 with no control characters but tabs and line breaks. JUCE's parser decodes a
// lead byte's continuation bytes without looking for the end of the text, so a stray lead byte
// before the end would have it read past the end.
bool isCleanText (std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto byte = (unsigned char) text[i];
        const int continuations = byte < 0x80 ? 0 : byte >= 0xc2 && byte <= 0xdf ? 1 : byte >= 0xe0 && byte <= 0xef ? 2
                                                                                   : byte >= 0xf0 && byte <= 0xf4 ? 3 : -1;

        if (continuations < 0 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f)
            return false;

        if (text.size() - i <= (size_t) continuations)
            return false;

        for (int k = 1; k <= continuations; ++k)
            if (((unsigned char) text[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) continuations + 1;
    }

    return true;
}

class Reader
{
public:
    explicit Reader (std::string_view t) : text (t) {}

    void skipSpace() noexcept
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    }

    bool startsWith (std::string_view s) const noexcept { return text.substr (at, s.size()) == s; }

    // "<?xml ... ?>", holding no other markup.
    bool skipDeclaration() noexcept
    {
        if (! startsWith ("<?xml"))
            return true;

        const auto end = text.find ("?>", at);

        if (end == std::string_view::npos || text.substr (at + 1, end - at - 1).find_first_of ("<>") != std::string_view::npos)
            return false;

        at = end + 2;
        return true;
    }

    // A start tag or an empty element of this exact name with attributes only (their values
    // carry '<' and '>' escaped, so the first '>' closes the tag).
    bool readTag (std::string_view name, bool& isEmpty) noexcept
    {
        if (name.empty() || ! startsWith ("<") || text.substr (at + 1, name.size()) != name)
            return false;

        const auto afterName = at + 1 + name.size();
        const auto close = text.find ('>', afterName);

        if (afterName >= text.size() || close == std::string_view::npos)
            return false;

        const char next = text[afterName];

        if (next != '/' && next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n')
            return false; // a longer name

        if (text.substr (afterName, close - afterName).find ('<') != std::string_view::npos)
            return false;

        isEmpty = text[close - 1] == '/';
        at = close + 1;
        return true;
    }

    bool readEndTag (std::string_view name) noexcept
    {
        if (! startsWith ("</") || text.substr (at + 2, name.size()) != name)
            return false;

        at += 2 + name.size();
        skipSpace();

        if (! startsWith (">"))
            return false;

        ++at;
        return true;
    }

    // Only whitespace is left.
    bool isAtEnd() noexcept
    {
        skipSpace();
        return at == text.size();
    }

private:
    std::string_view text;
    size_t at = 0;
};
} // namespace

bool isShallowXml (std::string_view text, std::string_view rootTag, std::string_view childTag) noexcept
{
    // The terminating zero some writers count in the text's length ends it, as it does for
    // JUCE's parser.
    while (! text.empty() && text.back() == '\0')
        text.remove_suffix (1);

    if (! isCleanText (text))
        return false;

    Reader reader (text);
    reader.skipSpace();

    if (! reader.skipDeclaration())
        return false;

    reader.skipSpace();
    bool isEmpty = false;

    if (! reader.readTag (rootTag, isEmpty))
        return false;

    while (! isEmpty)
    {
        reader.skipSpace();

        if (reader.startsWith ("</"))
        {
            if (! reader.readEndTag (rootTag))
                return false;

            break;
        }

        bool childIsEmpty = false;

        if (! reader.readTag (childTag, childIsEmpty) || ! childIsEmpty)
            return false;
    }

    return reader.isAtEnd();
}

} // namespace quillomat
