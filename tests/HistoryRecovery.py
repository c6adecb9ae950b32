#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# The history recovered after its host is gone: quillomat-host plays a numbered signal through
# the built bundle with the transport running and is killed (SIGKILL) at random moments; a
# script then lists and exports the history with "quillomat-host history" as a user would,
# and checks every recovered sample against the signal, and its place on the timeline.
#
# usage: HistoryRecovery.py QUILLOMAT_HOST BUNDLE WORK_FOLDER

import atexit
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time

HOST, BUNDLE, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
RATE = 48000
TIMELINE_START = 480000  # where the host's transport starts (host/History.h)
BLOCK = 480
RING = 120 * RATE

failures = 0


def check(ok, what):
    global failures
    print(("  ok    " if ok else "  FAIL  ") + what, flush=True)
    failures += 0 if ok else 1
    return ok


def numbered(channel, index):
    """The host's numbered signal (support/Signals.h), exactly."""
    x = ((index * 2654435761) & 0xFFFFFFFF) ^ ((channel * 40503 + 17) & 0xFFFFFFFF)
    x ^= x >> 13
    x = (x * 0x5BD1E995) & 0xFFFFFFFF
    x ^= x >> 15
    return struct.pack("<f", (x & 0xFFFF) / 65536.0 - 0.5)


class Recording:
    """A quillomat-host record run whose progress is read line by line."""

    def __init__(self, data, seconds, instances=1, speed=1.0, resize_after=0.0):
        env = dict(os.environ, XDG_DATA_HOME=data)
        args = [HOST, "record", BUNDLE, str(seconds), str(instances), str(speed), str(resize_after)]
        self.process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, text=True)
        atexit.register(self.process.kill)  # none outlives the script, whatever ends it
        self.fed = 0
        self.resized_at = None

    def read_line(self):
        line = self.process.stdout.readline()
        if line.startswith("fed "):
            self.fed = int(line.split()[1])
        elif line.startswith("resized at "):
            self.resized_at = int(line.split()[2])
        return line

    def wait_until_fed(self, samples):
        while self.fed < samples:
            if not self.read_line():
                raise RuntimeError("the host ended before it fed %d samples" % samples)

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        # What it printed before it died: every block up to the last line was fed.
        while self.read_line():
            pass
        self.process.wait()

    def finish(self, early=False):
        """Its exit code once it has ended: at its end, or, early, as asked (SIGTERM)."""
        if early:
            self.process.send_signal(signal.SIGTERM)
        while self.read_line():
            pass
        return self.process.wait()


def history(data, *args):
    env = dict(os.environ, XDG_DATA_HOME=data)
    return subprocess.run([HOST, "history", *args], env=env, capture_output=True, text=True)


def listed(data):
    result = history(data, "list")
    check(result.returncode == 0, "history list runs")
    return [line.split("\t") for line in result.stdout.splitlines() if line]


def eventually_listed(data, wanted):
    """The listing once its sorted states are as wanted: each writer makes its file at its next
    turn. Bounded only so that a broken build does not hang."""
    for _ in range(3000):
        entries = listed(data)
        if wanted(sorted(e[1] for e in entries)):
            break
        time.sleep(0.05)
    return entries


def read_wav(path):
    """The format, the bext time reference (or None) and the data of a WAV."""
    with open(path, "rb") as f:
        raw = f.read()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE", "not a WAV"
    chunks, at = {}, 12
    while at + 8 <= len(raw):
        name, size = raw[at:at + 4], struct.unpack("<I", raw[at + 4:at + 8])[0]
        chunks[name] = raw[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    tag, channels, rate = struct.unpack("<HHI", chunks[b"fmt "][:8])
    bits = struct.unpack("<H", chunks[b"fmt "][14:16])[0]
    reference = None
    if b"bext" in chunks:
        low, high = struct.unpack("<II", chunks[b"bext"][338:346])
        reference = low | (high << 32)
    return (tag, channels, rate, bits), reference, chunks[b"data"]


def expect_recovered(data, name, fed, lag_allowed, newest_state, whole=False):
    """The newest history lists as expected, and its export is the signal to within the lag."""
    entries = listed(data)
    if not check(len(entries) >= 1, "%s: a history is listed" % name):
        return
    newest = entries[0]
    check(newest[1] == newest_state, "%s: listed as %s (%s)" % (name, newest_state, newest[1]))
    wav = os.path.join(WORK, name.replace(" ", "-") + ".wav")
    result = history(data, "export", newest[0], wav)
    if not check(result.returncode == 0, "%s: exported (%s)" % (name, result.stdout.strip() + result.stderr.strip())):
        return
    (tag, channels, rate, bits), reference, samples = read_wav(wav)
    check((tag, channels, rate, bits) == (3, 2, RATE, 32), "%s: 32-bit float stereo at %d Hz" % (name, RATE))
    if not check(reference is not None, "%s: carries its place on the timeline" % name):
        return
    first = reference - TIMELINE_START
    frames = len(samples) // 8
    end = first + frames
    if whole:
        check(frames == fed, "%s: holds all %d samples fed (%d)" % (name, fed, frames))
    else:
        check(fed - lag_allowed <= end <= fed + BLOCK,
              "%s: ends at %d, %.3f s before the last sample fed (%d); at most %.1f s allowed"
              % (name, end, (fed - end) / RATE, fed, lag_allowed / RATE))
    wrong = next((i for i in range(frames)
                  if samples[i * 8:i * 8 + 4] != numbered(0, first + i) or samples[i * 8 + 4:i * 8 + 8] != numbered(1, first + i)), None)
    check(wrong is None, "%s: all %d frames equal to what was fed, bit for bit%s"
          % (name, frames, "" if wrong is None else " (not frame %d)" % wrong))


def data_folder(name):
    path = os.path.join(WORK, name, "data")
    os.makedirs(path, exist_ok=True)
    return path


def killed(name, seconds_range, speed=1.0, resize_after=0.0):
    """Killed at a random moment of the audio fed; after a resize, the moment counts from when
    the new recording's file is there (its writer makes it at its next turn, however busy the
    machine)."""
    data = data_folder(name)
    moment = random.uniform(*seconds_range)
    recording = Recording(data, 600, speed=speed, resize_after=resize_after)
    start = 0
    if resize_after:
        recording.wait_until_fed(int(resize_after * RATE) + 1)
        eventually_listed(data, lambda states: states == ["closed", "live"])
        start = recording.fed
    print("%s: killed after %.2f s of audio" % (name, moment), flush=True)
    recording.wait_until_fed(start + int(moment * RATE))
    recording.kill()
    expect_recovered(data, name, recording.fed, int(RATE * speed), "ended unexpectedly")


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)

seed = int.from_bytes(os.urandom(4), "little")
random.seed(seed)
print("seed %d" % seed, flush=True)

killed("killed mid-take", (1.5, 4.0))
killed("killed again", (2.0, 5.0))
killed("killed right after a resize", (0.0, 0.4), resize_after=1.5)
# Twenty times real time, so that a two-minute ring wraps within seconds; the lag allowed is
# one second of the writer's time, twenty of audio.
killed("killed during a ring wrap", (125.0, 160.0), speed=20.0)

# A clean close keeps all that was fed, marked closed.
data = data_folder("clean close")
recording = Recording(data, 2.0)
check(recording.finish() == 0, "clean close: the host ran to its end")
expect_recovered(data, "clean close", recording.fed, 0, "closed", whole=True)

# Two processes with two instances each keep four histories; killing one leaves the other's.
data = data_folder("two processes")
first, second = Recording(data, 600, instances=2), Recording(data, 600, instances=2)
first.wait_until_fed(RATE)
second.wait_until_fed(RATE)
entries = eventually_listed(data, lambda states: states == ["live"] * 4)
check(sorted(e[1] for e in entries) == ["live"] * 4 and len({e[0] for e in entries}) == 4,
      "two processes: four live histories of their own (%s)" % [e[1] for e in entries])
first.kill()
entries = listed(data)
check(sorted(e[1] for e in entries) == ["ended unexpectedly"] * 2 + ["live"] * 2,
      "two processes: the killed one's two ended unexpectedly, the other's are live (%s)" % [e[1] for e in entries])
check(second.finish(early=True) == 0, "two processes: the other ended as asked")
entries = listed(data)
check(sorted(e[1] for e in entries) == ["closed"] * 2 + ["ended unexpectedly"] * 2,
      "two processes: the other's two are closed (%s)" % [e[1] for e in entries])

print("All checks passed." if failures == 0 else "%d checks FAILED." % failures, flush=True)
sys.exit(1 if failures else 0)
