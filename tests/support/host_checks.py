# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# What the host tests' scripts share: their report lines, and the plug-in's state as they read
# and write it (the block JUCE's copyXmlToBinary lays out, and JUCE's own base64,
# MemoryBlock::toBase64Encoding, that its LV2 wrapper stores it in).

import os
import re
import struct
import subprocess
import sys

SKIP = 77  # CTest's skip


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def skip(message):
    print("SKIPPED: " + message)
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message)


# A JACK server on the dummy driver, without real-time scheduling, once it takes clients. The
# server named by JACK_DEFAULT_SERVER in env, or the default one. Each test keeps one name, so
# that a server killed before it could leave (a test timed out) gives its slot to the next
# rather than use up JACK's few. Clients may be slow on a busy machine: they get 20 s a cycle
# before the server gives up on them.
def start_jack(env, period):
    server = subprocess.Popen(["jackd", "--no-realtime", "-t", "20000", "-d", "dummy", "-r", "48000", "-p", str(period)]
                              if "JACK_DEFAULT_SERVER" not in env else
                              ["jackd", "--no-realtime", "-t", "20000", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                               "-r", "48000", "-p", str(period)],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    ready = subprocess.run(["jack_wait", "-w", "-t", "20"], env=env, capture_output=True, text=True)

    if server.poll() is not None or ready.returncode != 0:
        server.kill()
        server.wait()
        skip("a JACK server on the dummy driver would not start here (%s)" % ready.stdout.strip())

    return server


def stop_jack(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
MAGIC = b"VC2!"  # 0x21324356, little-endian


# The size, a dot, then the bytes as one little-endian number, six bits a character.
def juce_base64(data):
    number = int.from_bytes(data, "little")
    chars = ((len(data) * 8) + 5) // 6
    return str(len(data)) + "." + "".join(JUCE_BASE64[(number >> (6 * i)) & 63] for i in range(chars))


def from_juce_base64(text):
    size, _, chars = text.partition(".")
    number = sum(JUCE_BASE64.index(c) << (6 * i) for i, c in enumerate(chars))
    return (number & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


# A state block with these attributes: the magic, the text's length, the text, a zero.
def state_block(attributes):
    text = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuillomatState "
            + " ".join('%s="%s"' % item for item in attributes.items()) + "/>").encode()
    return MAGIC + struct.pack("<I", len(text)) + text + b"\0"


# The settings in a state block, wherever it lies inside a host's wrapping, as numbers.
def settings_in(data):
    at = data.find(MAGIC)
    if at < 0:
        return None
    length = int.from_bytes(data[at + 4:at + 8], "little")
    text = data[at + 8:at + 8 + length].decode(errors="replace")
    return {k: float(v) for k, v in re.findall(r'(\w+)="([^"]*)"', text.split("<QuillomatState", 1)[-1])}


def same_settings(found, wanted):
    return found is not None and all(k in found and found[k] == float(v) for k, v in wanted.items())
