#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# The LV2 plug-in in hosts not built on JUCE:
#   Lv2Checks.py info   BUNDLE_DIR             lilv's lv2info describes it as we mean it
#   Lv2Checks.py apply  BUNDLE_DIR             lilv's lv2apply runs a WAV file through it
#   Lv2Checks.py audio  BUNDLE_DIR LV2_HOST    audio passes bit for bit through a lilv host
#   Lv2Checks.py state  BUNDLE_DIR LV2_HOST    the seven settings restore and save through lilv
#   Lv2Checks.py hostile_state BUNDLE_DIR LV2_HOST
#                                              damaged and crafted states, restored through lilv,
#                                              leave the host running, the audio and settings as
#                                              they were
#   Lv2Checks.py fuzz   BUNDLE_DIR LV2_HOST [SECONDS [SEED]]
#                                              random and mutated states through lilv for SECONDS
#                                              (10 unless given), from SEED (printed; random
#                                              unless given)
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
from host_checks import (JUCE_BASE64, JackServerStuck, check, connect_ports, fail, from_juce_base64, juce_base64, same_settings,  # noqa: E402
                         log_text, report_if_still_running, server_output, settings_in, skip, start_jack, state_block, stop_jack, wait_for_ports)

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


# Another set of settings, each unlike its chosen value.
OTHER = {"editorWidth": "1400", "editorHeight": "800", "zoomFactor": "8.0", "ampScale": "0.5",
         "hueOffset": "-0.5", "showGrid": "0", "bufferSeconds": "120.0"}

ATOM_STRING = "http://lv2plug.in/ns/ext/atom#String"

# Where each setting may lie, and the lengths the capture may have.
RANGES = {"editorWidth": (600, 2400), "editorHeight": (300, 1350), "zoomFactor": (1, 64), "ampScale": (0.25, 4),
          "hueOffset": (-1, 1), "showGrid": (0, 1), "bufferSeconds": (120, 600)}


# A preset of the plug-in holding one property of its state, as Turtle: VALUE is the value's text.
def preset_turtle(value, key="StateString", subject="<urn:quillomat:restored>"):
    return ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
            "%s\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\tstate:state [\n"
            "\t\t<%s:%s> " % (subject, URI, URI, key)).encode() + value + b"\n\t] .\n"


# Bytes as a Turtle string, escaped where Turtle needs it; any other byte goes in as it is.
def turtle_string(data):
    text = bytearray(b'"')
    for byte in data:
        if byte in b'"\\':
            text += b"\\" + bytes([byte])
        elif byte < 0x20 or byte == 0x7f:
            text += b"\\u%04X" % byte
        else:
            text.append(byte)
    return bytes(text + b'"')


def utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def settings_saved_in(turtle):
    match = re.search(re.escape(URI) + r':StateString> "([^"]*)"', turtle)
    try:
        return settings_in(from_juce_base64(match.group(1))) if match else None
    except ValueError:
        return None


# One instance of the plug-in in our lilv host (lv2-host restore), handed one state after another.
class RestoringHost:
    def __init__(self, host, work, rate=48000):
        self.errors = open(os.path.join(work, "host.log"), "w+")
        self.process = subprocess.Popen([host, "restore", URI, str(rate)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors)

    # Restores one record ('T' a Turtle preset, 'R' the StateString's bytes as they are); returns
    # the status the plug-in's restore answered ("unread" if lilv could not read the preset), the
    # StateString it was handed (its type, size and first 16 bytes), whether the audio came
    # through bit for bit after it, and the settings the plug-in saved then. A host that is gone
    # fails the check.
    def restore(self, kind, data, what):
        try:
            self.process.stdin.write(kind + struct.pack("<I", len(data)) + data)
            self.process.stdin.flush()
            answer = self.process.stdout.readline().split()
        except BrokenPipeError:
            answer = []

        if len(answer) != 10:
            fail("the host did not come through %s: %s" % (what, self.ended()))

        handed = (answer[3].decode(), int(answer[4]), b"" if answer[5] == b"-" else bytes.fromhex(answer[5].decode()))
        saved = self.process.stdout.read(int(answer[9])).decode(errors="replace")
        return answer[1].decode(), handed, answer[7] == b"same", settings_saved_in(saved)

    def ended(self):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        code = self.process.wait()
        self.errors.seek(0)
        said = self.errors.read()[-2000:].strip()
        how = "killed by signal %d" % -code if code < 0 else "exit code %d" % code
        return "%s%s" % (how, "; it said:\n" + said if said else "")

    def close(self):
        self.process.stdin.close()
        return self.process.wait() == 0


# StateStrings from damaged or crafted sessions, each with what it is. Not one may stop the host,
# touch the audio or change a setting: JUCE's wrapper once took any length before the dot as the
# size to allocate, and "-1.AAAA" asked for all of memory.
def hostile_state_strings(valid):
    size, _, body = valid.partition(".")
    size = int(size)
    return [
        ("a length of -1", b"-1.AAAA"),
        ("a length of 2^64 - 1", b"18446744073709551615.AAAA"),
        ("a length of 2^32 - 1 and no data", b"4294967295."),
        ("a length of 2^31 - 1", b"2147483647.AAAA"),
        ("a length of eleven digits", b"99999999999.AA"),
        ("a length of 31 digits", b"1" + b"0" * 30 + b".AAAA"),
        ("a length of 100000 digits", b"9" * 100000 + b".AAAA"),
        ("a million bytes declared, three given", b"1000000.AAAA"),
        ("five bytes declared, none given", b"5."),
        ("a length of zero", b"0."),
        ("no length", b".AAAA"),
        ("nothing", b""),
        ("no dot", b"abc"),
        ("two dots", b"8..AAAAAAAAAAA"),
        ("a length with a sign", b"+8.AAAAAAAAAAAA"),
        ("a length with a space", b" 8.AAAAAAAAAAAA"),
        ("a length in hexadecimal", b"0x10.AAAAAAAAAAAAAAAAAAAAAA"),
        ("750000 zero bytes", b"750000." + b"." * 1000000),
        ("the settings, their length 1000 too long", b"%d.%s" % (size + 1000, body.encode())),
        ("the settings, their length 20 too short", b"%d.%s" % (size - 20, body.encode())),
        ("the settings, their length -1", b"-1." + body.encode()),
        ("the settings cut in half", valid[:len(valid) // 2].encode()),
        ("the settings with a character base64 lacks", (valid[:40] + "!" + valid[41:]).encode()),
        ("bytes not UTF-8 before the length", b"\xff\xfe-1.AAAA"),
        ("bytes not UTF-8 in the data", b"8.\xc3\x28\x80\x80AAAAAAAA"),
        ("a zero inside the length", b"-1\0.AAAA"),
        ("a zero after the dot", b"4294967295.\0AAAA"),
    ]


# Values of other types under the two keys the wrapper reads, as Turtle.
HOSTILE_PROPERTIES = [
    ("a StateString of base64Binary (an atom:Chunk)", "StateString", b'"-1.AAAA"^^xsd:base64Binary'),
    ("a StateString with a language tag", "StateString", b'"-1.AAAA"@en'),
    ("a StateString that is a number", "StateString", b"-1"),
    ("a StateString that is a URI", "StateString", b"<urn:quillomat:nothing>"),
    ("a program of -2^31", "Program", b'"-2147483648"^^xsd:int'),
    ("a program of 2^31 - 1", "Program", b'"2147483647"^^xsd:int'),
    ("a program that is a string", "Program", b'"-1.AAAA"'),
]


def check_hostile_state(host, work):
    plugin = RestoringHost(host, work)
    chosen = juce_base64(state_block(CHOSEN)).encode()

    # Both ways in reach the plug-in's settings: straight to its state interface, and through lilv.
    status, _, same, saved = plugin.restore(b"R", juce_base64(state_block(OTHER)).encode() + b"\0", "a valid state")
    check(status == "0" and same and same_settings(saved, OTHER), "a StateString handed to the state interface sets the settings")
    status, handed, same, saved = plugin.restore(b"T", preset_turtle(turtle_string(chosen)), "a valid preset")
    check(status == "0" and handed[:2] == (ATOM_STRING, len(chosen) + 1) and same and same_settings(saved, CHOSEN),
          "a preset restored through lilv sets them, handed over as an atom:String with its zero")

    # The state that made JUCE's wrapper ask for all of memory takes the same way in.
    status, handed, same, saved = plugin.restore(b"T", preset_turtle(b'"-1.AAAA"'), "-1.AAAA")
    check(handed == (ATOM_STRING, 8, b"-1.AAAA\0") and status != "0" and same and same_settings(saved, CHOSEN),
          "lilv handed \"-1.AAAA\" to the plug-in's restore as an 8-byte atom:String, which it refused (status %s)" % status)

    # Each with the StateString the plug-in must be handed: a preset's string reaches it as it is,
    # with a zero after it (lilv drops a string that is not UTF-8, so those go in directly too).
    table = hostile_state_strings(chosen.decode())
    restores = [("%s, through lilv's Turtle" % what, b"T", preset_turtle(turtle_string(data)), data + b"\0" if utf8(data) else None)
                for what, data in table]
    restores += [("%s, as an atom:String" % what, b"R", data + b"\0", data + b"\0") for what, data in table]
    restores += [("%s, without the string's zero" % what, b"R", data, data) for what, data in table]
    restores += [(what, b"T", preset_turtle(value, key), None) for what, key, value in HOSTILE_PROPERTIES]

    for what, kind, data, string in restores:
        status, handed, same, saved = plugin.restore(kind, data, what)
        print("  status %-6s handed %-60s  %s" % (status, "%s %d %s" % (handed[0].rpartition("#")[2], handed[1], handed[2]), what))
        if string is not None and handed != (ATOM_STRING, len(string), string[:16]):
            fail("the plug-in was not handed the StateString of %s" % what)
        if not same:
            fail("the audio did not pass bit for bit after %s" % what)
        if not same_settings(saved, CHOSEN):
            fail("the settings changed after %s: %s" % (what, saved))

    print("ok: %d hostile states restored one after another: the host ran on, audio passed bit for bit after each, "
          "the settings stayed" % len(restores))
    _, _, same, saved = plugin.restore(b"T", preset_turtle(turtle_string(juce_base64(state_block(OTHER)).encode())), "a valid preset")
    check(same and same_settings(saved, OTHER), "after them all, a valid preset still sets the settings")
    check(plugin.close(), "the host closed the plug-in and ended cleanly")

    # And from a state folder's file, as jalv -l loads one.
    folder, saved = os.path.join(work, "hostile"), os.path.join(work, "saved")
    os.makedirs(folder)
    with open(os.path.join(folder, "state.ttl"), "wb") as ttl:
        ttl.write(preset_turtle(b'"-1.AAAA"', subject="<>"))
    run = subprocess.run([host, "state", URI, folder, saved], capture_output=True, text=True)
    check(run.returncode == 0 and read_state_dir(saved) is not None and sorted(read_state_dir(saved)) == sorted(RANGES),
          "a fresh instance loaded \"-1.AAAA\" from a state folder, ran, and saved its settings (%s)" % run.stderr.strip())


# Values a setting may be given in a state, sound or not.
ODD_VALUES = ["nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "0", "-1", "", "abc", "0x10", "1" * 400, "4294967296"]


# A StateString made from a valid one by one to three changes, or holding the settings with other
# values (sound or not), or now and then made up whole.
def fuzzed_state_string(rng, valid):
    if rng.random() < 0.2:
        valid = juce_base64(state_block({name: rng.choice(ODD_VALUES + ["%g" % rng.uniform(-1e4, 1e4)]) for name in RANGES}))
        if rng.random() < 0.5:
            return valid.encode()

    if rng.random() < 0.15:
        alphabet = rng.choice([bytes(range(256)), b"0123456789.-+ " + JUCE_BASE64.encode(), b"0123456789."])
        made = bytes(rng.choice(alphabet) for _ in range(rng.randrange(rng.choice([8, 64, 4096]))))
        return made if rng.random() < 0.5 else str(rng.randrange(-9, 10 ** rng.randint(1, 22))).encode() + b"." + made

    data = bytearray(valid.encode())
    for _ in range(rng.randint(1, 3)):
        dot = data.find(b".")
        how = rng.randrange(7)
        if how == 0:  # another length
            length = rng.choice([-1, 0, 1, 2 ** 31 - 1, 2 ** 31, 2 ** 32 - 1, 2 ** 32, 2 ** 64 - 1, 10 ** rng.randint(1, 40),
                                 rng.randrange(2 ** rng.randint(1, 70)), len(valid) * 3 // 4 + rng.randint(-100, 100)])
            data[:max(dot, 0)] = str(length).encode()
        elif how == 1 and dot > 0:  # a digit of the length changed
            data[rng.randrange(dot)] = rng.choice(b"0123456789-+ .x")
        elif how == 2:  # cut short
            del data[rng.randrange(len(data) + 1):]
        elif how == 3 and data:  # bytes overwritten with any bytes
            for _ in range(rng.randint(1, 8)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif how == 4:  # bytes put in
            at = rng.randrange(len(data) + 1)
            data[at:at] = bytes(rng.choice(JUCE_BASE64.encode() + b"\0\xff.-") for _ in range(rng.randint(1, 16)))
        elif how == 5:  # bytes taken out
            at = rng.randrange(len(data) + 1)
            del data[at:at + rng.randint(1, 16)]
        elif how == 6 and len(data) > dot + 1:  # one base64 character for another: the settings may change
            data[rng.randrange(dot + 1, len(data))] = rng.choice(JUCE_BASE64.encode())
    return bytes(data)


def fuzz_state(host, work, seconds, seed):
    seed = random.randrange(2 ** 32) if seed is None else seed
    print("seed %d, %g s (the same states again: Lv2Checks.py fuzz BUNDLE_DIR LV2_HOST SECONDS %d)" % (seed, seconds, seed))
    rng = random.Random(seed)
    # A low rate keeps each new capture ring small: the fuzzer is after the state, not the audio.
    plugin = RestoringHost(host, work, 1000)
    valid = [(juce_base64(state_block(settings)), settings) for settings in (CHOSEN, OTHER)]
    start, count, changes, before, statuses = time.monotonic(), 0, 0, None, {}

    # At least 100 states however slow the machine, at most 200000 however fast.
    while count < 100 or (count < 200000 and time.monotonic() - start < seconds):
        count += 1
        # Every 50th a valid state, which must take: hostile ones have not jammed the restoring.
        text, wanted = rng.choice(valid)
        data = text.encode() if count % 50 == 0 else fuzzed_state_string(rng, text)
        kind = rng.randrange(3)
        how = ("through lilv's Turtle", "as an atom:String", "without the string's zero")[kind]
        what = "state %d of seed %d, %s: %r" % (count, seed, how, data[:3000])
        record = preset_turtle(turtle_string(data)) if kind == 0 else data + b"\0" if kind == 1 else data
        status, _, same, saved = plugin.restore(b"T" if kind == 0 else b"R", record, what)
        statuses[status] = statuses.get(status, 0) + 1

        if not same:
            fail("the audio did not pass bit for bit after " + what)
        if saved is None or sorted(saved) != sorted(RANGES):
            fail("the plug-in saved no state of its seven settings after %s: %s" % (what, saved))
        if any(not RANGES[k][0] <= v <= RANGES[k][1] for k, v in saved.items()):
            fail("a setting lies outside its range after %s: %s" % (what, saved))
        if count % 50 == 0 and not same_settings(saved, wanted):
            fail("a valid state did not set the settings after " + what)
        changes += saved != before
        before = saved

    print("ok: %d states in %.1f s, after %d of them the settings were new; the plug-in's restore answered %s" %
          (count, time.monotonic() - start, changes, ", ".join("%s %d times" % item for item in sorted(statuses.items()))))
    check(plugin.close(), "the host ran on through every one and ended cleanly")


JALV_PORTS = ["quillomat:audio_in_1", "quillomat:audio_in_2", "quillomat:audio_out_1", "quillomat:audio_out_2"]


# Asks each client to quit as Ctrl+C asks, so that it closes its JACK client (the server waits out
# its timeout for one killed in the middle of a cycle), then stops the server.
def stop_session(server, clients):
    for client in clients:
        if client.poll() is None:
            client.send_signal(signal.SIGINT)
            try:
                client.wait(timeout=5)
            except subprocess.TimeoutExpired:
                client.kill()
                client.wait()
    stop_jack(server)


# A JACK server of our own, jalv running the plug-in with the chosen state restored, and the
# metronome playing into it. None, having said what each said, when the session did not come up
# with jalv still running (a server that failed under it); jalv ending is a failure.
def start_session(work, period, chosen, first):
    server = start_jack(os.environ, period, synchronous=True, give_up=skip if first else fail)
    log = open(os.path.join(work, "jalv.log"), "w+")
    jalv = subprocess.Popen(["jalv", "-x", "-n", "quillomat", "-l", chosen, URI], stdin=subprocess.PIPE,
                            stdout=log, stderr=subprocess.STDOUT)
    metro = subprocess.Popen(["jack_metro", "-n", "metro", "-b", "480", "-f", "440", "-A", "0.5"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clients = [jalv, metro]

    # Each wait is bounded well inside the test's time, and the whole bring-up too (a server that
    # fell behind answers each question only after a cycle's timeout), so that a session that
    # went wrong is reported and tried again rather than timed out.
    stuck = ""
    deadline = time.monotonic() + 120
    try:
        ready = (wait_for_ports(os.environ, JALV_PORTS, jalv, tries=300, deadline=deadline)
                 and wait_for_ports(os.environ, ["metro:480_bpm"], metro, tries=300, deadline=deadline))
        ready = ready and all(connect_ports(os.environ, "metro:480_bpm", port, tries=60, deadline=deadline) for port in JALV_PORTS[:2])
    except JackServerStuck as e:
        ready, stuck = False, str(e) + "; "

    if ready:
        return server, jalv, log, clients

    jalv_ended = jalv.poll() is not None
    said = "%sjalv %s, the metronome %s; jalv said:\n%s\n%s" % (
        stuck, "ended with status %d" % jalv.returncode if jalv_ended else "ran", "ended" if metro.poll() is not None else "ran",
        log_text(log), server_output(server))
    stop_session(server, clients)
    log.close()
    print(said, flush=True)
    check(not jalv_ended, "jalv ran on with the plug-in")
    return None


def check_jalv(host, work):
    for tool in ("jackd", "jack_wait", "jalv", "jack_metro", "jack_rec", "jack_connect", "jack_lsp", "sox"):
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)

    # A server of our own, by name, so no other JACK client or server here is touched (and no
    # client starts one of its own should it be gone). Synchronous: on a busy machine its cycles
    # run late, and jack_rec still records each one's input and output as they were.
    os.environ["JACK_DEFAULT_SERVER"] = "quillomat-jalv"
    os.environ["JACK_NO_AUDIO_RESERVATION"] = "1"
    os.environ["JACK_NO_START_SERVER"] = "1"
    period = 256
    chosen = os.path.join(work, "chosen")
    write_state_dir(chosen, CHOSEN)

    session = None
    for attempt in range(3):
        session = start_session(work, period, chosen, attempt == 0)
        if session is not None:
            break
        print("(trying again with a new server)", flush=True)

    check(session is not None, "jalv runs the plug-in on the JACK server, the metronome playing into it")
    server, jalv, log, clients = session

    try:
        # jack_rec's buffer holds the whole recording: a disk thread held up loses nothing.
        recording, seconds = os.path.join(work, "through.wav"), 2
        try:
            rec = subprocess.run(["jack_rec", "-f", recording, "-d", str(seconds), "-b", "32", "-B", "131072", "metro:480_bpm",
                                  "quillomat:audio_out_1", "quillomat:audio_out_2"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            recorded = rec.returncode == 0
        except subprocess.TimeoutExpired:
            recorded = False
        if not recorded:
            print(log_text(log), server_output(server), sep="\n")
        check(recorded, "jack_rec recorded the metronome and the plug-in's output")

        raw = subprocess.run(["sox", recording, "-t", "s32", "-"], capture_output=True, check=True).stdout
        samples = struct.unpack("<%di" % (len(raw) // 4), raw)
        frames = len(samples) // 3
        check(frames == seconds * 48000, "jack_rec recorded %d frames of the metronome and the plug-in's output" % frames)
        metronome = samples[0::3]
        loud = sum(1 for s in metronome if s != 0)
        check(loud > 1000, "the metronome played (%d samples not silent)" % loud)

        # jack_rec writes whole cycles from its first on. Its ports' connections come into force
        # a cycle or so apart: until then a port reads silence. Each output is compared from the
        # first cycle in which both it and the input have sound, every sample from there on.
        def first_heard(channel):
            return next((start for start in range(0, frames, period) if any(channel[start:start + period])), frames)

        for side, out in ((1, samples[1::3]), (2, samples[2::3])):
            start = max(first_heard(metronome), first_heard(out))
            differ = next((i for i in range(start, frames) if out[i] != metronome[i]), None)
            check(differ is None, "output %d equals the input, sample for sample, from frame %d on%s"
                  % (side, start, "" if differ is None else ": not at frame %d" % differ))
            check(frames - start >= frames // 2, "output %d was compared over %d of the %d frames" % (side, frames - start, frames))

        jalv.send_signal(signal.SIGINT)
        jalv.wait(timeout=60)
        output = log_text(log)
        print(output)
        check("Failed to load state" not in output and "error" not in output.lower(), "jalv restored the state without complaint")

        # The preferences file, wherever JUCE puts it under this home.
        text = "".join(open(os.path.join(folder, name)).read() for folder, _, names in os.walk(os.environ["HOME"])
                       for name in names if name == "Quillomat.settings")
        check('name="bufferSeconds" val="300.0"' in text and 'name="hueOffset" val="0.25"' in text,
              "the restored state reached the plug-in (its length and hue are the preferences now)")
    finally:
        stop_session(server, clients)
        log.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__ or "usage: Lv2Checks.py CHECK BUNDLE_DIR [LV2_HOST]")
        return 2

    which, bundles = sys.argv[1], os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="quillomat-lv2-")
    home = os.path.join(work, "home")
    os.environ.update({"HOME": home, "TMPDIR": work, "LV2_PATH": bundles, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                       "XDG_DATA_HOME": os.path.join(home, ".local", "share")})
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
        elif which == "hostile_state":
            check_hostile_state(sys.argv[3], work)
        elif which == "fuzz":
            fuzz_state(sys.argv[3], work, float(sys.argv[4]) if len(sys.argv) > 4 else 10.0,
                       int(sys.argv[5]) if len(sys.argv) > 5 else None)
        elif which == "jalv":
            report_if_still_running(90)
            check_jalv(sys.argv[3], work)
        else:
            fail("no check " + which)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
