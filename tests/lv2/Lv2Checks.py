#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# The LV2 plug-in in hosts not built on JUCE:
#   Lv2Checks.py info   BUNDLE_DIR             lilv's lv2info describes it as we mean it
#   Lv2Checks.py apply  BUNDLE_DIR             lilv's lv2apply runs a WAV file through it
#   Lv2Checks.py audio  BUNDLE_DIR LV2_HOST    audio passes bit for bit through a lilv host
#   Lv2Checks.py state  BUNDLE_DIR LV2_HOST    the seven settings restore and save through lilv
#   Lv2Checks.py jalv   BUNDLE_DIR LV2_HOST    jalv runs it on a JACK server (dummy driver),
#                                              restoring a state, and audio passes unchanged
# BUNDLE_DIR is the folder holding Quillomat.lv2. Each check runs with a home and a temporary
# folder of its own. A check whose tools cannot run here exits with 77 (CTest's skip) and says why.

import math
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_checks import check, fail, start_jack, stop_jack, from_juce_base64, juce_base64, same_settings, settings_in, skip, state_block  # noqa: E402

URI = "https://tervalen.audio/plugins/quillomat"


def write_state_dir(folder, attributes):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "state.ttl"), "w") as ttl:
        ttl.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                  "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\tstate:state [\n"
                  "\t\t<%s:StateString> \"%s\"\n\t] .\n" % (URI, URI, juce_base64(state_block(attributes))))


def read_state_dir(folder):
    text = open(os.path.join(folder, "state.ttl")).read()
    match = re.search(re.escape(URI) + r':StateString> "([^"]*)"', text)
    return settings_in(from_juce_base64(match.group(1))) if match else None


CHOSEN = {"editorWidth": "1000", "editorHeight": "500", "zoomFactor": "4.0", "ampScale": "2.0",
          "hueOffset": "0.25", "showGrid": "1", "bufferSeconds": "300.0"}


# Stereo frames, raw floats: a tone with noise, and NaN (with a payload), infinities, a
# denormal and a huge value among them.
def test_signal(frames):
    random.seed(7)
    samples = [math.sin(i * 0.013 + c) * 0.8 + random.uniform(-0.1, 0.1) for i in range(frames) for c in range(2)]
    raw = bytearray(struct.pack("<%df" % len(samples), *samples))
    for k, bits in enumerate([0x7fc00123, 0x7f800000, 0xff800000, 0x00000001, 0x7149f2ca]):
        struct.pack_into("<I", raw, (1000 + k) * 4, bits)
    return bytes(raw)


def check_info(bundles):
    if shutil.which("lv2info") is None:
        skip("lv2info (Debian's lilv-utils) is not installed")
    info = subprocess.run(["lv2info", URI], capture_output=True, text=True).stdout
    print(info)
    check("Name:              Quillomat" in info, "the name is Quillomat")
    check("Author:            Tervalen Audio" in info, "the vendor is Tervalen Audio")
    audio_in = len(re.findall(r"AudioPort\s+http://lv2plug.in/ns/lv2core#InputPort", info))
    audio_out = len(re.findall(r"AudioPort\s+http://lv2plug.in/ns/lv2core#OutputPort", info))
    check(audio_in == 2 and audio_out == 2, "two audio inputs and two outputs")
    check("port-groups#left" in info and "port-groups#right" in info, "the audio ports are a stereo pair")
    dsp = open(os.path.join(bundles, "Quillomat.lv2", "dsp.ttl")).read()
    check("MidiEvent" not in dsp, "no MIDI in or out")
    version = re.search(r"lv2:minorVersion (\d+) ;\s*lv2:microVersion (\d+)", dsp)
    check(version is not None and version.groups() == ("2", "0"), "the version is 1.2.0 (LV2 minor 2, micro 0)")


def check_apply(work):
    for tool in ("lv2apply", "sox"):
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    source, result = os.path.join(work, "in.wav"), os.path.join(work, "out.wav")
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", source,
                    "synth", "3", "sine", "440", "vol", "0.5"], check=True)
    run = subprocess.run(["lv2apply", "-i", source, "-o", result, URI], capture_output=True, text=True)

    if run.returncode != 0 and "unsupported type" in run.stderr:
        skip("lv2apply cannot run it: lilv 0.24's lv2apply refuses plug-ins with atom ports (%s), and every "
             "JUCE LV2 plug-in has two; lv2_audio runs audio through a lilv host of ours instead" % run.stderr.strip())

    check(run.returncode == 0, "lv2apply ran the plug-in (%s)" % run.stderr.strip())
    raw = [subprocess.run(["sox", f, "-t", "f32", "-"], capture_output=True, check=True).stdout for f in (source, result)]
    check(raw[0] == raw[1], "the file came out bit for bit")


def check_audio(host):
    frames = 300000
    signal_in = test_signal(frames)
    out = subprocess.run([host, "run", URI, "48000"], input=signal_in, capture_output=True)
    check(out.returncode == 0, "the lilv host ran the plug-in (%s)" % out.stderr.decode().strip())
    check(len(out.stdout) == len(signal_in), "every frame came back")
    check(out.stdout == signal_in, "%d frames passed bit for bit, NaN payloads and infinities too, in blocks of 1 to 4096" % frames)


def check_state(host, work):
    first, second = os.path.join(work, "chosen"), os.path.join(work, "saved")
    write_state_dir(first, CHOSEN)
    run = subprocess.run([host, "state", URI, first, second], capture_output=True, text=True)
    check(run.returncode == 0, "a fresh instance restored the state and saved its own (%s)" % run.stderr.strip())
    saved = read_state_dir(second)
    print("saved:", saved)
    check(same_settings(saved, CHOSEN), "the seven settings came back from the LV2 state as they went in")

    third = os.path.join(work, "again")
    subprocess.run([host, "state", URI, second, third], check=True)
    check(same_settings(read_state_dir(third), CHOSEN), "and again from the state lilv saved")


def check_jalv(host, work):
    for tool in ("jackd", "jack_wait", "jalv", "jack_metro", "jack_rec", "jack_connect", "sox"):
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    # A server of our own, by name, so no other JACK client or server here is touched.
    os.environ["JACK_DEFAULT_SERVER"] = "quillomat-jalv"
    os.environ["JACK_NO_AUDIO_RESERVATION"] = "1"
    server = start_jack(os.environ, 256)
    clients = []

    try:
        chosen = os.path.join(work, "chosen")
        write_state_dir(chosen, CHOSEN)
        log = open(os.path.join(work, "jalv.log"), "w+")
        jalv = subprocess.Popen(["jalv", "-x", "-n", "quillomat", "-l", chosen, URI], stdin=subprocess.PIPE,
                                stdout=log, stderr=subprocess.STDOUT)
        clients.append(jalv)
        metro = subprocess.Popen(["jack_metro", "-n", "metro", "-b", "480", "-f", "440", "-A", "0.5"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        clients.append(metro)
        time.sleep(1.5)
        check(jalv.poll() is None, "jalv runs the plug-in on the JACK server")

        for side in ("1", "2"):
            subprocess.run(["jack_connect", "metro:480_bpm", "quillomat:audio_in_" + side], check=True)

        recording = os.path.join(work, "through.wav")
        subprocess.run(["jack_rec", "-f", recording, "-d", "2", "-b", "32", "metro:480_bpm",
                        "quillomat:audio_out_1", "quillomat:audio_out_2"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        raw = subprocess.run(["sox", recording, "-t", "s32", "-"], capture_output=True, check=True).stdout
        frames = [raw[i:i + 12] for i in range(0, len(raw) - 11, 12)]
        check(len(frames) > 48000, "jack_rec recorded %d frames of the metronome and the plug-in's output" % len(frames))
        loud = sum(1 for f in frames if f[0:4] != b"\0\0\0\0")
        check(loud > 1000, "the metronome played (%d samples not silent)" % loud)
        check(all(f[0:4] == f[4:8] == f[8:12] for f in frames), "both output channels equal the input, sample for sample")

        jalv.send_signal(signal.SIGINT)
        jalv.wait(timeout=10)
        log.seek(0)
        output = log.read()
        print(output)
        check("Failed to load state" not in output and "error" not in output.lower(), "jalv restored the state without complaint")

        # The preferences file, wherever JUCE puts it under this home.
        text = "".join(open(os.path.join(folder, name)).read() for folder, _, names in os.walk(os.environ["HOME"])
                       for name in names if name == "Quillomat.settings")
        check('name="bufferSeconds" val="300.0"' in text and 'name="hueOffset" val="0.25"' in text,
              "the restored state reached the plug-in (its length and hue are the preferences now)")
    finally:
        for client in clients:
            if client.poll() is None:
                client.kill()
        stop_jack(server)


def main():
    if len(sys.argv) < 3:
        print(__doc__ or "usage: Lv2Checks.py CHECK BUNDLE_DIR [LV2_HOST]")
        return 2

    which, bundles = sys.argv[1], os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="quillomat-lv2-")
    os.environ.update({"HOME": os.path.join(work, "home"), "TMPDIR": work, "LV2_PATH": bundles})
    os.makedirs(os.environ["HOME"])

    try:
        if which == "info":
            check_info(bundles)
        elif which == "apply":
            check_apply(work)
        elif which == "audio":
            check_audio(sys.argv[3])
        elif which == "state":
            check_state(sys.argv[3], work)
        elif which == "jalv":
            check_jalv(sys.argv[3], work)
        else:
            fail("no check " + which)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
