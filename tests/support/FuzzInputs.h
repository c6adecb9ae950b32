// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Hostile inputs for the plug-in's two ways in from outside, the project state a host hands it
// and the preferences file it finds at start: the ones known to have broken it (the seeds),
// and random, mutated and structured ones made from a seed number, so that a failure can be
// made again.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillomat::support
{

// The text laid out as juce::AudioProcessor::copyXmlToBinary lays out a state: a magic number,
// the text's length, the text and a terminating zero. The text is not checked.
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// An element holding a chain of depth elements, each inside the last.
inline std::string nestedXml (const std::string& outerTag, int depth, const std::string& outerAttributes = {})
{
    std::string text = "<" + outerTag + outerAttributes + ">";

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text + "</" + outerTag + ">";
}

// A preferences file in juce::PropertiesFile's compressed binary form: one value that inflates
// to expandedBytes.
inline juce::MemoryBlock compressedPreferences (size_t expandedBytes)
{
    juce::MemoryOutputStream file;
    file.write ("CPRP", 4);
    {
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.writeInt (1);
        zipped.writeString ("bufferSeconds");
        const std::vector<char> run (1 << 20, '6');

        for (size_t written = 0; written < expandedBytes; written += run.size())
            zipped.write (run.data(), std::min (run.size(), expandedBytes - written));

        zipped.writeByte (0);
    }
    return file.getMemoryBlock();
}

struct Seed
{
    std::string name;
    juce::MemoryBlock bytes;
};

inline std::string validStateText()
{
    return "<QuillomatState editorWidth=\"1000\" editorHeight=\"400\" zoomFactor=\"2\" ampScale=\"1.5\" "
           "hueOffset=\"0.2\" showGrid=\"1\" bufferSeconds=\"300\"/>";
}

inline std::string validPreferencesText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"bufferSeconds\" val=\"300.0\"/>\n"
           "  <VALUE name=\"hueOffset\" val=\"0.25\"/>\n  <VALUE name=\"showGrid\" val=\"1\"/>\n"
           "  <VALUE name=\"editorWidth\" val=\"1111\"/>\n  <VALUE name=\"editorHeight\" val=\"555\"/>\n</PROPERTIES>\n";
}

inline juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

// Project states that once crashed, hung or misled the plug-in, or came close.
inline std::vector<Seed> hostileStates()
{
    return {
        { "nested 40,000 deep (280 KB)", stateBlock (nestedXml ("QuillomatState", 40'000)) },
        { "nested 9,000 deep, under 64 KiB", stateBlock (nestedXml ("QuillomatState", 9'000)) },
        { "duplicate attributes", stateBlock ("<QuillomatState zoomFactor=\"2\" zoomFactor=\"1e20\"/>") },
        { "a stray UTF-8 lead byte before the end", stateBlock ("<QuillomatState zoomFactor=\"2\"\xfb/>") },
        { "a stray UTF-8 lead byte in a value", stateBlock ("<QuillomatState zoomFactor=\"2\xf0\"/>") },
        { "a control character", stateBlock ("<QuillomatState zoomFactor=\"2\x01\"/>") },
        { "unknown attribute", stateBlock ("<QuillomatState zoomFactor=\"2\" volume=\"11\"/>") },
        { "a child element", stateBlock ("<QuillomatState zoomFactor=\"2\"><QuillomatState/></QuillomatState>") },
        { "text inside", stateBlock ("<QuillomatState zoomFactor=\"2\">hello</QuillomatState>") },
        { "a comment before", stateBlock ("<!-- hi --><QuillomatState zoomFactor=\"2\"/>") },
        { "entities defined in a DOCTYPE",
          stateBlock ("<?xml version=\"1.0\"?><!DOCTYPE q [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<QuillomatState zoomFactor=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>") },
        { "absurd values", stateBlock ("<QuillomatState editorWidth=\"-1e9\" editorHeight=\"0\" zoomFactor=\"1e20\" ampScale=\"0\" "
                                       "hueOffset=\"9e29\" showGrid=\"2\" bufferSeconds=\"-5\"/>") },
        { "not finite", stateBlock ("<QuillomatState zoomFactor=\"nan\" ampScale=\"inf\" hueOffset=\"-inf\" bufferSeconds=\"nan\"/>") },
        { "length beyond the data", [] { auto b = stateBlock (validStateText()); b[4] = (char) 0x7f; b[7] = (char) 0x7f; return b; }() },
        { "negative length", [] { auto b = stateBlock (validStateText()); b[7] = (char) 0xff; return b; }() },
        { "no terminating zero", [] { auto b = stateBlock (validStateText()); b.setSize (b.getSize() - 1); return b; }() },
        { "empty", {} },
    };
}

// The same, wrapped as a VST3 host stores them, and the wrappings themselves broken: for the
// bundle's VST3 setState. valid is a state the bundle's getState wrote.
inline std::vector<Seed> hostileVst3States (const juce::MemoryBlock& valid)
{
    auto bigEndian = [] (juce::MemoryOutputStream& out, std::uint32_t v) { out.writeIntBigEndian ((int) v); };

    std::vector<Seed> seeds;
    std::mt19937 rng (24);

    juce::MemoryOutputStream vstw;
    vstw.write ("VstW", 4);

    for (int i = 0; i < 20; ++i)
        vstw.writeByte ((char) rng());

    seeds.push_back ({ "\"VstW\" and 20 random bytes", vstw.getMemoryBlock() });

    juce::MemoryOutputStream hugeHeader;
    hugeHeader.write ("VstW", 4);
    bigEndian (hugeHeader, 0x7ffffff0u);
    bigEndian (hugeHeader, 1);
    bigEndian (hugeHeader, 0);
    seeds.push_back ({ "\"VstW\" whose header is 2 GB long", hugeHeader.getMemoryBlock() });

    seeds.push_back ({ "\"VstW\" alone", juce::MemoryBlock ("VstW", 4) });

    juce::MemoryOutputStream bank;
    bank.write ("CcnK", 4);
    bigEndian (bank, 200);
    bank.write ("FBCh", 4);
    bigEndian (bank, 1);
    bank.writeRepeatedByte (0, 12 + 124);
    bigEndian (bank, 0x80000000u); // a negative chunk size
    bank.writeRepeatedByte (0, 16);
    seeds.push_back ({ "\"CcnK\" with a negative chunk size", bank.getMemoryBlock() });
    seeds.push_back ({ "\"CcnK\" cut inside its header", juce::MemoryBlock (bank.getData(), 40) });

    juce::MemoryOutputStream preset;
    preset.write ("VST3", 4);
    preset.writeRepeatedByte (0, 36);
    preset.writeInt (0x7fff0000); // the chunk list, far outside
    preset.writeRepeatedByte (0, 20);
    seeds.push_back ({ "\"VST3\" preset whose chunk list lies outside", preset.getMemoryBlock() });

    juce::MemoryOutputStream negativeChunk;
    negativeChunk.write ("VST3", 4);
    negativeChunk.writeRepeatedByte (0, 36);
    negativeChunk.writeInt (48);
    negativeChunk.writeRepeatedByte (0, 4);
    negativeChunk.write ("List", 4);
    negativeChunk.writeInt (1);
    negativeChunk.write ("Comp", 4);
    negativeChunk.writeInt64 (-1000);
    negativeChunk.writeInt64 (1020);
    seeds.push_back ({ "\"VST3\" preset whose chunk starts before the data", negativeChunk.getMemoryBlock() });

    // JUCE's private data at the end: a length that runs before the start, and a tree that
    // asks for two billion children.
    auto privateTrailer = [] (const juce::MemoryBlock& privateData, std::int64_t claimedSize)
    {
        juce::MemoryOutputStream out;
        out.write ("x", 1);
        out << privateData;
        out.writeInt64 (claimedSize);
        out.write ("JUCEPrivateData", 15);
        return out.getMemoryBlock();
    };

    seeds.push_back ({ "private data longer than the state", privateTrailer ({}, 0x7fffffffffffll) });

    juce::MemoryOutputStream greedyTree;
    greedyTree.writeString ("JUCEPrivateData");
    greedyTree.writeCompressedInt (0);
    greedyTree.writeCompressedInt (0x7fffffff);
    seeds.push_back ({ "private data asking for 2 billion children",
                       privateTrailer (greedyTree.getMemoryBlock(), (std::int64_t) greedyTree.getDataSize()) });

    juce::MemoryOutputStream deepTree;

    for (int i = 0; i < 200'000; ++i)
    {
        deepTree.writeString ("a");
        deepTree.writeCompressedInt (0);
        deepTree.writeCompressedInt (1);
    }

    seeds.push_back ({ "private data nested 200,000 deep", privateTrailer (deepTree.getMemoryBlock(), (std::int64_t) deepTree.getDataSize()) });

    for (auto& seed : hostileStates())
        seeds.push_back (std::move (seed));

    seeds.push_back ({ "what the bundle wrote", valid });
    return seeds;
}

// Preferences files that once crashed or stalled every new instance, or came close. (A pipe in
// the file's place, or a link to one, is not contents: the tests make those.)
inline std::vector<Seed> hostilePreferences()
{
    const std::string properties = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";

    return {
        { "nested 100,000 deep (700 KB)", bytesOf ("<?xml version=\"1.0\"?>" + nestedXml ("PROPERTIES", 100'000)) },
        { "nested 9,000 deep, under 64 KiB", bytesOf (nestedXml ("PROPERTIES", 9'000, " ")) },
        { "a value holding elements", bytesOf (properties + "<VALUE name=\"hueOffset\" val=\"0.5\"><a/></VALUE></PROPERTIES>") },
        { "a stray UTF-8 lead byte before the end", bytesOf (properties + "<VALUE name=\"hueOffset\" val=\"0.5\"\xfb/></PROPERTIES>") },
        { "compressed, inflating to 16 MiB", compressedPreferences (16u << 20) },
        { "compressed, inflating to 128 MiB (130 KB)", compressedPreferences (128u << 20) },
        { "binary junk", juce::MemoryBlock ("\x01\x02\xff\xfe garbage", 12) },
        { "truncated", bytesOf (properties + "<VALUE name=\"bufferSec") },
        { "another root", bytesOf ("<SOMETHING><VALUE name=\"bufferSeconds\" val=\"300\"/></SOMETHING>") },
        { "absurd values", bytesOf (properties + "<VALUE name=\"bufferSeconds\" val=\"nan\"/><VALUE name=\"hueOffset\" val=\"1e999\"/>"
                                    "<VALUE name=\"editorWidth\" val=\"-99999999999999\"/><VALUE name=\"editorHeight\" val=\"1e300\"/>"
                                    "<VALUE name=\"showGrid\" val=\"yes please\"/></PROPERTIES>") },
        { "empty", {} },
    };
}

// Random, mutated and structured inputs, reproducible from a seed number.
class FuzzInputs
{
public:
    explicit FuzzInputs (std::uint64_t seed) : rng (seed) {}

    // A state: a structured one, one made by mutating a known state (valid or hostile), or
    // random bytes.
    juce::MemoryBlock nextState (const std::vector<Seed>& corpus)
    {
        switch (below (4))
        {
            case 0: return stateBlock (structuredElement ("QuillomatState", stateNames()));
            case 1: return mutate (stateBlock (validStateText()));
            case 2: return mutate (pick (corpus));
            default: return randomBytes (below (64));
        }
    }

    juce::MemoryBlock nextPreferences (const std::vector<Seed>& corpus)
    {
        switch (below (4))
        {
            case 0: return bytesOf (structuredPreferences());
            case 1: return mutate (bytesOf (validPreferencesText()));
            case 2: return mutate (pick (corpus));
            default: return randomBytes (below (256));
        }
    }

    // Audio as a host might send it: noise, silence, or the values that break arithmetic.
    float nextSample()
    {
        static const float awkward[] = { 0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, 3.4e38f,
                                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity() };

        if (below (8) == 0)
            return awkward[below (std::size (awkward))];

        return std::uniform_real_distribution<float> (-2.0f, 2.0f) (rng);
    }

    size_t below (size_t n) { return n == 0 ? 0 : (size_t) (rng() % n); }

private:
    static std::vector<std::string> stateNames()
    {
        return { "editorWidth", "editorHeight", "zoomFactor", "ampScale", "hueOffset", "showGrid", "bufferSeconds" };
    }

    std::string awkwardNumber()
    {
        static const char* const awkward[] = { "-1e9", "0", "1e20", "9e29", "nan", "inf", "-inf", "1e-45", "-0", "abc", "",
                                               " 12 ", "0x10", "1e99999", "99999999999999999999999999", "-2147483649",
                                               "2.5.5", "&amp;", "&#0;", "&#x41;", "&lt;", "1e", "+", "." };

        if (below (3) == 0)
            return std::to_string (std::uniform_real_distribution<double> (-5000.0, 5000.0) (rng));

        return awkward[below (std::size (awkward))];
    }

    std::string structuredElement (const std::string& tag, const std::vector<std::string>& names)
    {
        std::string text = below (3) == 0 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
        text += "<" + tag;

        for (size_t i = below (names.size() + 3); i > 0; --i)
            text += " " + (below (10) == 0 ? std::string ("other") : names[below (names.size())]) + "=\"" + awkwardNumber() + "\"";

        switch (below (6))
        {
            case 0: return text + "><a/></" + tag + ">";
            case 1: return text + ">text</" + tag + ">";
            case 2: return text + ">" + std::string (below (40), '\n') + "</" + tag + ">";
            default: return text + "/>";
        }
    }

    std::string structuredPreferences()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
        static const char* const names[] = { "bufferSeconds", "hueOffset", "showGrid", "editorWidth", "editorHeight", "other" };

        for (size_t i = below (12); i > 0; --i)
            text += "<VALUE name=\"" + std::string (names[below (std::size (names))]) + "\" val=\"" + awkwardNumber() + "\"/>";

        return text + (below (8) == 0 ? "" : "</PROPERTIES>");
    }

    const juce::MemoryBlock& pick (const std::vector<Seed>& corpus) { return corpus[below (corpus.size())].bytes; }

    juce::MemoryBlock randomBytes (size_t size)
    {
        juce::MemoryBlock bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) rng();

        return bytes;
    }

    // One to four edits: flipped, inserted, deleted, repeated or cut bytes, or a token that
    // means something to one of the readers.
    juce::MemoryBlock mutate (juce::MemoryBlock bytes)
    {
        static const char* const tokens[] = { "<", ">", "/>", "</a>", "<a>", "\"", "=", "&", "\0", "VstW", "CcnK", "FBCh", "VST3",
                                              "List", "Comp", "JUCEPrivateData", "VC2!", "<!--", "<![CDATA[", "<!DOCTYPE" };

        for (size_t edits = 1 + below (4); edits > 0; --edits)
        {
            const size_t size = bytes.getSize();
            const size_t at = below (size + 1);

            switch (below (6))
            {
                case 0:
                    if (size > 0)
                        bytes[std::min (at, size - 1)] = (char) rng();
                    break;
                case 1: { const auto extra = randomBytes (1 + below (8)); bytes.insert (extra.getData(), extra.getSize(), at); break; }
                case 2: bytes.removeSection (at, 1 + below (16)); break;
                case 3: bytes.setSize (at); break;
                case 4:
                {
                    const juce::MemoryBlock copy (bytes.begin() + at, std::min<size_t> (size - at, 1 + below (64)));
                    bytes.insert (copy.getData(), copy.getSize(), below (size + 1));
                    break;
                }
                default:
                {
                    const std::string token = tokens[below (std::size (tokens))];
                    bytes.insert (token.data(), std::max<size_t> (token.size(), 1), at);
                    break;
                }
            }
        }

        return bytes;
    }

    std::mt19937_64 rng;
};

} // namespace quillomat::support
