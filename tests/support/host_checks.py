# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# What the host tests' scripts share: their report lines, a JACK server and its ports, and the
# plug-in's state as they read and write it (the block JUCE's copyXmlToBinary lays out, and
# JUCE's own base64, MemoryBlock::toBase64Encoding, that its LV2 wrapper stores it in).

import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77  # CTest's skip


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def skip(message):
    print("SKIPPED: " + message, flush=True)
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message, flush=True)


# Reports, once seconds have passed, where the check is and what the programs here are doing: a
# check that hangs says where before its time runs out.
def report_if_still_running(seconds):
    main = threading.main_thread().ident

    def report():
        where = "".join(traceback.format_stack(sys._current_frames()[main]))
        programs = subprocess.run(["ps", "-eo", "pid,ppid,stat,etime,wchan:20,args", "--forest"],
                                  capture_output=True, text=True).stdout
        print("still running after %d s, at:\n%s\nits programs:\n%s" % (seconds, where, programs), flush=True)

    timer = threading.Timer(seconds, report)
    timer.daemon = True
    timer.start()


# A JACK server on the dummy driver, without real-time scheduling, once it takes clients. The
# server named by JACK_DEFAULT_SERVER in env, or the default one. Each test keeps one name, so
# that a server killed before it could leave (a test timed out) gives its slot to the next
# rather than use up JACK's few. Clients may be slow on a busy machine: they get 20 s a cycle
# before the server gives up on them.
#
# A synchronous server ends each cycle only once every client has processed it. On a busy
# machine its cycles then run late (xruns it reports) and nothing else changes: each client
# sees every cycle's buffers as the clients before it in the graph left them. An asynchronous
# one (JACK's default) starts the next cycle on time, and a client still at work on the last
# one may then read another's buffer while that one writes it.
#
# A server that will not start skips the test (JACK cannot run here), unless the test has already
# had one: then it fails (give_up=fail).
def start_jack(env, period, synchronous=False, give_up=skip):
    command = ["jackd"] + (["--sync"] if synchronous else []) + ["--no-realtime", "-t", "20000"]
    command += ["-n", env["JACK_DEFAULT_SERVER"]] if "JACK_DEFAULT_SERVER" in env else []
    log = tempfile.TemporaryFile("w+")
    server = subprocess.Popen(command + ["-d", "dummy", "-r", "48000", "-p", str(period)],
                              env=env, stdout=log, stderr=subprocess.STDOUT)
    server.log = log
    ready = subprocess.run(["jack_wait", "-w", "-t", "60"], env=env, capture_output=True, text=True)

    if server.poll() is not None or ready.returncode != 0:
        server.kill()
        server.wait()
        log.close()
        give_up("a JACK server on the dummy driver would not start here (%s)" % ready.stdout.strip())

    return server


# All a program has written so far into a log file opened for reading and writing.
def log_text(log):
    log.flush()
    log.seek(0)
    return log.read()


# What the server has said so far, its last lines: for a report of what went wrong under it.
def server_output(server, lines=40):
    said = log_text(server.log).splitlines()[-lines:]
    state = "still running" if server.poll() is None else "ended with status %d" % server.returncode
    return "the JACK server (%s) said:\n%s" % (state, "\n".join("  " + line for line in said))


def stop_jack(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    server.log.close()


class JackServerStuck(Exception):
    pass


# Asks again, a tenth of a second apart, until answer() is true, at most tries times; gives up
# early once a client it waits for has gone. JackServerStuck once the deadline (a
# time.monotonic() value, or None) has passed: a server that answers each question, but each
# only after a client's whole cycle time, would otherwise keep the caller asking far longer than
# its tries.
def _eventually(answer, tries, client=None, deadline=None):
    for _ in range(tries):
        if answer():
            return True
        if client is not None and client.poll() is not None:
            return False
        if deadline is not None and time.monotonic() > deadline:
            raise JackServerStuck("the JACK server had not done what was asked by the time given for it")
        time.sleep(0.1)
    return answer()


# A JACK tool's output; JackServerStuck when it did not answer within a generous time, three
# times what the server gives a client for a cycle (a server that stopped answering its
# clients), or by the deadline, rather than waiting on it for ever.
def _jack_tool(env, command, deadline=None):
    timeout = 60 if deadline is None else max(1.0, min(60.0, deadline - time.monotonic()))
    try:
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        raise JackServerStuck("%s had no answer from the JACK server in %.0f s" % (command[0], timeout))


# Whether the server lists each of these ports, once a client (a Popen) that makes them has had
# the time it needs; false straight away should that client end first. Both these raise
# JackServerStuck for a server that stopped answering, or had not answered by the deadline.
def wait_for_ports(env, ports, client=None, tries=600, deadline=None):
    def listed():
        names = _jack_tool(env, ["jack_lsp"], deadline).splitlines()
        return all(port in names for port in ports)

    return _eventually(listed, tries, client, deadline)


# Connects source to destination (a client whose ports are listed may not take connections
# yet: asked again until the server lists the connection). Whether it did.
def connect_ports(env, source, destination, tries=600, deadline=None):
    def connected():
        return "   " + destination in _jack_tool(env, ["jack_lsp", "-c", source], deadline).splitlines()

    def connect():
        if not connected():
            _jack_tool(env, ["jack_connect", source, destination], deadline)
        return connected()

    return _eventually(connect, tries, deadline=deadline)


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
