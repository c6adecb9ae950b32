/* Quillomat - rolling capture plug-in
   Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

   A small LV2 host built on lilv, the LV2 reference host library (nothing of JUCE), that runs
   an LV2 plug-in as a host does:

     lv2-host run URI RATE           raw stereo float frames from stdin, through the plug-in,
                                     to stdout, in blocks of 1 to 4096 frames
     lv2-host state URI FROM TO      a fresh instance restores the state saved in directory
                                     FROM (none for "-"), runs a little, and saves its own
                                     state into TO
     lv2-host restore URI [RATE]     one instance restores each state read from stdin; after
                                     each, a little audio runs through it and it saves its
                                     state, which goes to stdout (the protocol is below)

   Every sequence the plug-in is given is empty; its atom output is read and dropped. */

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_BLOCK 4096
#define MAX_URIS 256
#define ATOM_CAPACITY 65536

static char* uris[MAX_URIS];
static int numUris = 0;

static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    (void) handle;
    for (int i = 0; i < numUris; ++i)
        if (strcmp (uris[i], uri) == 0)
            return (LV2_URID) (i + 1);

    if (numUris == MAX_URIS)
        return 0;

    uris[numUris] = strdup (uri);
    return (LV2_URID) ++numUris;
}

static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    (void) handle;
    return urid >= 1 && (int) urid <= numUris ? uris[urid - 1] : NULL;
}

static LV2_URID_Map map = { NULL, mapUri };
static LV2_URID_Unmap unmap = { NULL, unmapUri };

typedef struct
{
    LilvWorld* world;
    const LilvPlugin* plugin;
    LilvInstance* instance;
    float audioIn[2][MAX_BLOCK];
    float audioOut[2][MAX_BLOCK];
    float controls[64];
    union { LV2_Atom_Sequence sequence; char bytes[ATOM_CAPACITY]; } atomIn, atomOut;
} Host;

static int fail (const char* what)
{
    fprintf (stderr, "lv2-host: %s\n", what);
    return 1;
}

/* Instantiates the plug-in and connects every port: audio, atom sequences, controls. */
static int openPlugin (Host* host, const char* uriText, double rate)
{
    static int32_t maxBlock = MAX_BLOCK, minBlock = 1;
    static LV2_Options_Option options[3];
    static LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    static const LV2_Feature* features[5];

    host->world = lilv_world_new();
    lilv_world_load_all (host->world);

    LilvNode* uri = lilv_new_uri (host->world, uriText);
    host->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host->world), uri);
    lilv_node_free (uri);

    if (host->plugin == NULL)
        return fail ("plug-in not found");

    const LV2_URID intType = map.map (NULL, LV2_ATOM__Int);
    options[0] = (LV2_Options_Option) { LV2_OPTIONS_INSTANCE, 0, map.map (NULL, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock };
    options[1] = (LV2_Options_Option) { LV2_OPTIONS_INSTANCE, 0, map.map (NULL, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock };
    options[2] = (LV2_Options_Option) { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL };

    mapFeature = (LV2_Feature) { LV2_URID__map, &map };
    unmapFeature = (LV2_Feature) { LV2_URID__unmap, &unmap };
    optionsFeature = (LV2_Feature) { LV2_OPTIONS__options, options };
    boundedFeature = (LV2_Feature) { LV2_BUF_SIZE__boundedBlockLength, NULL };
    features[0] = &mapFeature;
    features[1] = &unmapFeature;
    features[2] = &optionsFeature;
    features[3] = &boundedFeature;
    features[4] = NULL;

    host->instance = lilv_plugin_instantiate (host->plugin, rate, features);

    if (host->instance == NULL)
        return fail ("the plug-in could not be instantiated");

    LilvNode* audioClass = lilv_new_uri (host->world, LV2_CORE__AudioPort);
    LilvNode* atomClass = lilv_new_uri (host->world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (host->world, LV2_CORE__InputPort);
    int audioIns = 0, audioOuts = 0;

    for (uint32_t p = 0; p < lilv_plugin_get_num_ports (host->plugin) && p < 64; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (host->plugin, p);
        const int isInput = lilv_port_is_a (host->plugin, port, inputClass);
        void* buffer = &host->controls[p];

        if (lilv_port_is_a (host->plugin, port, audioClass))
        {
            if (isInput ? audioIns >= 2 : audioOuts >= 2)
                return fail ("more than two audio ports on a side");

            buffer = isInput ? host->audioIn[audioIns++] : host->audioOut[audioOuts++];
        }
        else if (lilv_port_is_a (host->plugin, port, atomClass))
        {
            buffer = isInput ? (void*) &host->atomIn : (void*) &host->atomOut;
        }

        lilv_instance_connect_port (host->instance, p, buffer);
    }

    lilv_node_free (audioClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);

    if (audioIns != 2 || audioOuts != 2)
        return fail ("not two audio inputs and two outputs");

    lilv_instance_activate (host->instance);
    return 0;
}

static void runBlock (Host* host, uint32_t frames)
{
    host->atomIn.sequence.atom.type = map.map (NULL, LV2_ATOM__Sequence);
    host->atomIn.sequence.atom.size = sizeof (LV2_Atom_Sequence_Body);
    host->atomIn.sequence.body.unit = 0;
    host->atomIn.sequence.body.pad = 0;
    host->atomOut.sequence.atom.type = map.map (NULL, LV2_ATOM__Chunk);
    host->atomOut.sequence.atom.size = ATOM_CAPACITY - sizeof (LV2_Atom);
    lilv_instance_run (host->instance, frames);
}

static void closePlugin (Host* host)
{
    lilv_instance_deactivate (host->instance);
    lilv_instance_free (host->instance);
    lilv_world_free (host->world);
}

/* Raw interleaved stereo floats in, the same out, block sizes cycling from 1 to 4096. */
static int runAudio (Host* host)
{
    static float frames[MAX_BLOCK * 2];
    const uint32_t sizes[] = { 1, 64, 4096, 333, 2, 512, 4095, 128 };

    for (int turn = 0;; ++turn)
    {
        const uint32_t wanted = sizes[turn % 8];
        const size_t got = fread (frames, sizeof (float) * 2, wanted, stdin);

        if (got == 0)
            return 0;

        for (size_t i = 0; i < got; ++i)
        {
            host->audioIn[0][i] = frames[2 * i];
            host->audioIn[1][i] = frames[2 * i + 1];
        }

        runBlock (host, (uint32_t) got);

        for (size_t i = 0; i < got; ++i)
        {
            frames[2 * i] = host->audioOut[0][i];
            frames[2 * i + 1] = host->audioOut[1][i];
        }

        if (fwrite (frames, sizeof (float) * 2, got, stdout) != got)
            return fail ("cannot write the output");
    }
}

static int restoreAndSave (Host* host, const char* from, const char* to)
{
    if (strcmp (from, "-") != 0)
    {
        char path[4096];
        snprintf (path, sizeof path, "%s/state.ttl", from);
        LilvState* restored = lilv_state_new_from_file (host->world, &map, NULL, path);

        if (restored == NULL)
            return fail ("cannot read the state to restore");

        lilv_state_restore (restored, host->instance, NULL, NULL, 0, NULL);
        lilv_state_free (restored);
    }

    memset (host->audioIn, 0, sizeof host->audioIn);
    for (int block = 0; block < 16; ++block)
        runBlock (host, 512);

    LilvState* saved = lilv_state_new_from_instance (host->plugin, host->instance, &map, NULL, to, to, to, NULL, NULL,
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, NULL);

    if (saved == NULL || lilv_state_save (host->world, &map, &unmap, saved, NULL, to, "state.ttl") != 0)
        return fail ("cannot save the state");

    lilv_state_free (saved);
    return 0;
}

/* The restore mode reads records from stdin, each a kind byte, a little-endian 32-bit size and
   that many bytes:

     'T'  a Turtle document holding a pset:Preset of the plug-in, restored as a host restores a
          preset or a session: lilv reads it (lilv_state_new_from_string) and hands it to the
          plug-in (lilv_state_restore)
     'R'  the plug-in's StateString itself, handed to its state interface's restore as an
          atom:String of exactly that size: lilv drops a string that is not UTF-8, and always
          adds the terminating zero, which another host need not

   and answers each on stdout with a line

     status STATUS handed TYPE BYTES START audio same|changed saved SIZE

   followed by SIZE bytes: the Turtle of the state the plug-in saved afterwards (SIZE 0 if it
   saved none). STATUS is the LV2_State_Status the plug-in's restore returned, "unread" when lilv
   could not read the document. TYPE (a URI), BYTES and START (its first 16 bytes in hex) tell
   the StateString the plug-in was handed, "- 0 -" when none. */

#define MAX_RECORD (64 * 1024 * 1024)

typedef struct
{
    LV2_URID key;
    const char* bytes;
    size_t size;
} StateString;

static const void* retrieveStateString (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const StateString* value = (const StateString*) handle;

    if (key != value->key)
        return NULL;

    *size = value->size;
    *type = map.map (NULL, LV2_ATOM__String);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return value->bytes;
}

/* A few blocks of noise with a NaN carrying a payload, both infinities, a denormal and a huge
   value in them, of sizes a host uses and does not; 1 when every bit comes back. */
static int audioPasses (Host* host)
{
    static uint32_t noise = 12345;
    const uint32_t sizes[] = { 1, 257, 512 };
    const uint32_t specials[] = { 0x7fc00123, 0x7f800000, 0xff800000, 0x00000001, 0x7149f2ca };
    int same = 1;

    for (int b = 0; b < 3; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < sizes[b]; ++i)
            {
                noise = noise * 1664525u + 1013904223u;
                host->audioIn[c][i] = (float) (noise >> 8) / 8388608.0f - 1.0f;
            }

        for (uint32_t k = 0; k < 5 && k < sizes[b]; ++k)
            memcpy (&host->audioIn[k % 2][(k * 97) % sizes[b]], &specials[k], sizeof (float));

        memset (host->audioOut, 0x55, sizeof host->audioOut);
        runBlock (host, sizes[b]);

        for (int c = 0; c < 2; ++c)
            same = same && memcmp (host->audioIn[c], host->audioOut[c], sizes[b] * sizeof (float)) == 0;
    }

    return same;
}

/* The plug-in's state interface seen through one of ours, so that what a restore hands it under
   its StateString key, and the status it answers, can be told: lilv's restore keeps both to
   itself. */
static const LV2_State_Interface* pluginState;
static const void* (*pluginExtensionData) (const char*);
static LV2_State_Interface watchedState;
static LV2_Descriptor watchedDescriptor;
static LV2_State_Retrieve_Function hostRetrieve;
static LV2_URID stateStringKey;

static struct
{
    int called, retrieved;
    LV2_State_Status status;
    uint32_t type;
    size_t size;
    unsigned char start[16];
} handed;

static const void* watchRetrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const void* value = hostRetrieve (handle, key, size, type, flags);

    if (key == stateStringKey && value != NULL)
    {
        handed.retrieved = 1;
        handed.type = *type;
        handed.size = *size;
        memcpy (handed.start, value, *size < 16 ? *size : 16);
    }

    return value;
}

static LV2_State_Status watchRestore (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                      uint32_t flags, const LV2_Feature* const* features)
{
    hostRetrieve = retrieve;
    handed.called = 1;
    handed.status = pluginState->restore (instance, watchRetrieve, handle, flags, features);
    return handed.status;
}

static const void* watchExtensionData (const char* uri)
{
    return strcmp (uri, LV2_STATE__interface) == 0 ? (const void*) &watchedState : pluginExtensionData (uri);
}

static void watchState (Host* host)
{
    watchedState = *pluginState;
    watchedState.restore = watchRestore;
    watchedDescriptor = *host->instance->lv2_descriptor;
    pluginExtensionData = watchedDescriptor.extension_data;
    watchedDescriptor.extension_data = watchExtensionData;
    host->instance->lv2_descriptor = &watchedDescriptor;
}

static void printHanded (void)
{
    if (! handed.called)
    {
        printf ("status unread handed - 0 - ");
        return;
    }

    printf ("status %d handed ", (int) handed.status);

    if (! handed.retrieved)
    {
        printf ("- 0 - ");
        return;
    }

    printf ("%s %zu ", unmapUri (NULL, handed.type) != NULL ? unmapUri (NULL, handed.type) : "?", handed.size);

    for (size_t i = 0; i < handed.size && i < 16; ++i)
        printf ("%02x", handed.start[i]);

    printf (handed.size > 0 ? " " : "- ");
}

static int readRecord (char* kind, char** bytes, size_t* size)
{
    unsigned char header[5];

    if (fread (header, 1, 5, stdin) != 5)
        return 0;

    *kind = (char) header[0];
    *size = (size_t) header[1] | (size_t) header[2] << 8 | (size_t) header[3] << 16 | (size_t) header[4] << 24;

    if (*size > MAX_RECORD)
        return 0;

    /* One more byte, zero, so that a Turtle document is a C string. */
    *bytes = calloc (*size + 1, 1);

    if (*bytes != NULL && fread (*bytes, 1, *size, stdin) == *size)
        return 1;

    free (*bytes);
    return 0;
}

static int restoreEach (Host* host, const char* uri)
{
    char key[1024];
    snprintf (key, sizeof key, "%s:StateString", uri);
    stateStringKey = map.map (NULL, key);
    pluginState = (const LV2_State_Interface*) lilv_instance_get_extension_data (host->instance, LV2_STATE__interface);
    const LV2_Feature* noFeatures[] = { NULL };

    if (pluginState == NULL || pluginState->restore == NULL)
        return fail ("the plug-in has no state interface");

    watchState (host);

    char kind;
    char* bytes;
    size_t size;

    while (readRecord (&kind, &bytes, &size))
    {
        memset (&handed, 0, sizeof handed);

        if (kind == 'R')
        {
            StateString value = { stateStringKey, bytes, size };
            watchedState.restore (lilv_instance_get_handle (host->instance), retrieveStateString, &value,
                                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);
        }
        else if (kind == 'T')
        {
            LilvState* restored = lilv_state_new_from_string (host->world, &map, bytes);

            if (restored != NULL)
            {
                lilv_state_restore (restored, host->instance, NULL, NULL, 0, NULL);
                lilv_state_free (restored);
            }
        }
        else
        {
            free (bytes);
            return fail ("a record of no known kind");
        }

        free (bytes);
        const int same = audioPasses (host);

        LilvState* saved = lilv_state_new_from_instance (host->plugin, host->instance, &map, NULL, NULL, NULL, NULL, NULL, NULL,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, NULL);
        char* text = saved != NULL ? lilv_state_to_string (host->world, &map, &unmap, saved, "urn:quillomat:saved", NULL) : NULL;
        const size_t textSize = text != NULL ? strlen (text) : 0;

        printHanded();
        printf ("audio %s saved %zu\n", same ? "same" : "changed", textSize);
        if (textSize > 0)
            fwrite (text, 1, textSize, stdout);
        fflush (stdout);

        lilv_free (text);
        if (saved != NULL)
            lilv_state_free (saved);
    }

    return 0;
}

int main (int argc, char** argv)
{
    static Host host;
    const int running = argc == 4 && strcmp (argv[1], "run") == 0;
    const int stating = argc == 5 && strcmp (argv[1], "state") == 0;
    const int restoring = (argc == 3 || argc == 4) && strcmp (argv[1], "restore") == 0;

    if (! running && ! stating && ! restoring)
    {
        fprintf (stderr, "usage: lv2-host run URI RATE < in.f32 > out.f32\n"
                         "       lv2-host state URI FROM_DIR TO_DIR\n"
                         "       lv2-host restore URI [RATE] < records > answers\n");
        return 2;
    }

    if (openPlugin (&host, argv[2], running || (restoring && argc == 4) ? atof (argv[3]) : 48000.0) != 0)
        return 1;

    const int result = running ? runAudio (&host) : stating ? restoreAndSave (&host, argv[3], argv[4]) : restoreEach (&host, argv[2]);
    closePlugin (&host);
    return result;
}
