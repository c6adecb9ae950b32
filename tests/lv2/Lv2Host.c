/* Quillomat - rolling capture plug-in
   Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

   A small LV2 host built on lilv, the LV2 reference host library (nothing of JUCE), that runs
   an LV2 plug-in as a host does:

     lv2-host run URI RATE           raw stereo float frames from stdin, through the plug-in,
                                     to stdout, in blocks of 1 to 4096 frames
     lv2-host state URI FROM TO      a fresh instance restores the state saved in directory
                                     FROM (none for "-"), runs a little, and saves its own
                                     state into TO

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

int main (int argc, char** argv)
{
    static Host host;
    const int running = argc == 4 && strcmp (argv[1], "run") == 0;
    const int stating = argc == 5 && strcmp (argv[1], "state") == 0;

    if (! running && ! stating)
    {
        fprintf (stderr, "usage: lv2-host run URI RATE < in.f32 > out.f32\n"
                         "       lv2-host state URI FROM_DIR TO_DIR\n");
        return 2;
    }

    if (openPlugin (&host, argv[2], running ? atof (argv[3]) : 48000.0) != 0)
        return 1;

    const int result = running ? runAudio (&host) : restoreAndSave (&host, argv[3], argv[4]);
    closePlugin (&host);
    return result;
}
