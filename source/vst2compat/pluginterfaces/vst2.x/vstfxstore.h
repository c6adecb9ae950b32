// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The header of the VST2 "bank" chunk that JUCE's VST3 wrapper writes ahead of the
// plug-in's state, so that hosts which knew a VST2 version can load it. Some JUCE
// packages ship the VST3 SDK without the VST2 files; this gives the wrapper the one
// layout it needs: eight big-endian 32-bit fields, 124 reserved bytes, then the size
// of the chunk and the chunk itself at byte 160. Included inside namespace Vst2.

#pragma once

struct fxBank
{
    int chunkMagic;     // 'CcnK'
    int byteSize;       // size of the rest of the bank, from fxMagic on
    int fxMagic;        // 'FBCh': the bank holds one opaque chunk
    int version;
    int fxID;           // the plug-in's unique ID
    int fxVersion;
    int numPrograms;
    int currentProgram;
    char future[124];

    union
    {
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the bank header is made of 32-bit fields");
static_assert (offsetof (fxBank, content) == 156, "the chunk size sits at byte 156");
