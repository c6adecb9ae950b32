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
        while (at < text.size() && isSpace (text[at]))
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

    // A start tag or an empty element of this exact name with attributes only: each a plain
    // ASCII XML name, '=' and a quoted value without markup.
    bool readTag (std::string_view name, bool& isEmpty) noexcept
    {
        if (name.empty() || ! startsWith ("<") || text.substr (at + 1, name.size()) != name)
            return false;

        at += 1 + name.size();

        if (at < text.size() && ! isSpace (text[at]) && text[at] != '/' && text[at] != '>')
            return false; // a longer name

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>") || startsWith (">"))
            {
                isEmpty = text[at] == '/';
                at += isEmpty ? 2 : 1;
                return true;
            }

            if (! readAttribute())
                return false;
        }
    }

    // name="value" or name='value'. JUCE's parser asserts on names XML does not allow.
    bool readAttribute() noexcept
    {
        const auto start = at;

        while (at < text.size() && isNameCharacter (text[at], at == start))
            ++at;

        if (at == start)
            return false;

        skipSpace();

        if (! startsWith ("="))
            return false;

        ++at;
        skipSpace();

        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return false;

        const auto end = text.find (text[at], at + 1);

        if (end == std::string_view::npos || text.substr (at + 1, end - at - 1).find ('<') != std::string_view::npos)
            return false;

        at = end + 1;
        return true;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameCharacter (char c, bool first) noexcept
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        return letter || (! first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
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
