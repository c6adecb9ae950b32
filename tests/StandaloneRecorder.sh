#!/usr/bin/env bash
# The standalone recorder on a JACK server with the dummy driver, on an X display (see
# InXvfb.sh): a metronome played into its input is recorded, Playback Capture selects a click
# from its sound alone (there is no transport), Ctrl+S in the window saves it into the takes
# folder, and nothing comes out of the recorder's outputs.
#   StandaloneRecorder.sh STANDALONE
# Exits 77 (CTest's skip), saying why, where JACK cannot run here.
#
# A busy machine makes everything here late, never different: each step waits for what it
# needs (ports, connections, the saved file) rather than for a while, and the server runs its
# cycles synchronously, so that a late cycle is only late (an xrun JACK reports), never one in
# which a client reads another's buffer while that one is still writing it.
set -euo pipefail
app=$1

work=$(mktemp -d)
pids=()
# Clients go first, each asked to quit as Ctrl+C asks (the recorder then closes its JACK
# client, which the server would otherwise wait out its timeout for), and given five seconds
# to go; whatever is left is killed.
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -INT "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    kill -9 "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- recorder"; cat "$work/app.log" || true; echo "--- server"; cat "$work/jackd.log" || true; exit 1; }
ok() { echo "ok: $*"; }
above() { awk -v value="$1" -v limit="$2" 'BEGIN { exit !(value > limit) }'; }
peak() { sox "$1" -n "${@:2}" stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }

# Runs a command until it succeeds, a tenth of a second apart, at most TRIES times.
eventually() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}

has_ports() { local ports; ports=$(jack_lsp 2>/dev/null) || return 1; for port in "$@"; do grep -qx "$port" <<<"$ports" || return 1; done; }
connected() { jack_lsp -c "$1" 2>/dev/null | grep -qx "   $2"; }
connect() { connected "$1" "$2" || { jack_connect "$1" "$2" >/dev/null 2>&1 || true; connected "$1" "$2"; }; }

for tool in jackd jack_wait jack_metro jack_connect jack_lsp jack_rec jack_transport xdotool sox soxi python3 awk; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

export HOME=$work/home TMPDIR=$work XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
# One name for this test's server, so that one killed before it could leave gives its slot to
# the next rather than use up JACK's few; slow clients get 20 s a cycle on a busy machine. No
# client starts a server of its own should this one be gone.
export JACK_DEFAULT_SERVER=quillomat-standalone JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
mkdir -p "$HOME/.config"

jackd --sync --no-realtime -t 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 60 >/dev/null 2>&1 || { echo "SKIPPED: a JACK server on the dummy driver would not start here"; exit 77; }

# JUCE's standalone keeps its audio device in ~/.config/Quillomat.settings: JACK, as a user
# would choose it in the window's options.
cat >"$HOME/.config/Quillomat.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS

"$app" >"$work/app.log" 2>&1 &
pids+=($!)

eventually 600 has_ports Quillomat:in_1 Quillomat:in_2 Quillomat:out_1 Quillomat:out_2 || fail "the recorder has no JACK inputs and outputs"
ok "the recorder runs as a JACK client with two inputs"

window=$(xdotool search --sync --name '^Quillomat$' | head -n 1)
[ -n "$window" ] || fail "no window"
ok "its window is on the display"

# The metronome keeps silent until JACK's transport rolls (the recorder does not follow the
# transport): connected first, it then begins with a whole click, the first sound the recorder
# hears. A click is 100 ms of tone, one each half second.
jack_metro -n metro -b 120 -f 440 -A 0.5 -D 100 -t >/dev/null 2>&1 &
pids+=($!)
eventually 600 has_ports metro:120_bpm || fail "the metronome did not start"
eventually 600 connect metro:120_bpm Quillomat:in_1 || fail "the metronome could not be connected"
eventually 600 connect metro:120_bpm Quillomat:in_2 || fail "the metronome could not be connected"
printf 'play\n' | jack_transport >/dev/null 2>&1 || fail "JACK's transport would not start"

# Nothing comes out while the input plays: the recorder records, it does not monitor. The
# recorder client's buffer holds the whole recording, so a slow disk thread loses nothing.
jack_rec -f "$work/out.wav" -d 2 -b 32 -B 131072 metro:120_bpm Quillomat:out_1 Quillomat:out_2 >/dev/null 2>&1
peaks=$(peak "$work/out.wav" remix 1)
silent=$(peak "$work/out.wav" remix 2,3)
above "$peaks" 0.4 || fail "the metronome did not play (peak $peaks)"
[ "$silent" = "0.000000" ] || fail "the recorder's outputs are not silent (peak $silent)"
ok "the metronome played into it (peak $peaks) and its outputs stayed silent"

# A click as Playback Capture selects it: a take runs from the first sample above its threshold
# to the last before a tenth of a second of silence; the window leaves out the take's last
# 20 ms (the moment of a stop) and starts it at the first run of 8 samples above the threshold.
# Worked out from a whole click of the recording (32-bit, full scale 2^31), silence on both
# sides: where it starts in the recording, and how many frames.
read -r click_start click_frames < <(python3 - "$work/out.wav" <<'CLICK'
import struct, subprocess, sys
raw = subprocess.run(["sox", sys.argv[1], "-t", "s32", "-"], capture_output=True, check=True).stdout
metro = struct.unpack("<%di" % (len(raw) // 4), raw)[0::3]
threshold = struct.unpack("<f", struct.pack("<f", 1.5e-4))[0] * 2 ** 31
loud = [abs(s) > threshold for s in metro]
sounds = [i for i, x in enumerate(loud) if x]
silence, trim, run = 4800, 960, 8
# Clicks: sounds apart by a tenth of a second of silence; a whole one has that much on both sides.
starts = [i for k, i in enumerate(sounds) if k == 0 or i - sounds[k - 1] > silence]
for first in starts:
    after = [i for i in sounds if i >= first]
    last = next(i for k, i in enumerate(after) if k + 1 == len(after) or after[k + 1] - i > silence)
    if first >= silence and last + silence < len(metro):
        end = last - trim if last - first + 1 > trim + 32 else last
        start = next(j for j in range(first, end - run + 2) if all(loud[j:j + run]))
        print(start, end - start + 1)
        break
CLICK
) || true
[ -n "${click_frames:-}" ] || fail "the recording holds no whole click"
ok "a click, as Playback Capture selects it, is $click_frames frames"

# A press on the window below the waveform gives it the keyboard, and Ctrl+S saves the take the
# window holds once the click has ended it. Both again until the take is there: the window may
# not hold the take yet (a press while it does saves its one file), nor have the keyboard. The
# presses alternate between two places far enough apart never to make a double click.
eval "$(xdotool getwindowgeometry --shell "$window")"
take=$HOME/Music/Quillomat/QuillomatExport.wav
for try in $(seq 30); do
    xdotool mousemove $((X + WIDTH / 2 + (try % 2 ? 20 : -20))) $((Y + HEIGHT - 60)) click 1
    xdotool key ctrl+s
    eventually 20 test -e "$take" && break
done
[ -e "$take" ] || fail "no take was saved into $HOME/Music/Quillomat"

# Whether the take is written whole.
written() { python3 "$(dirname "$0")/support/wav_written.py" "$take"; }
eventually 600 written || fail "the take in $take was never written whole"

frames=$(soxi -s "$take" 2>/dev/null)
loudest=$(peak "$take")
[ "$(soxi -c "$take" 2>/dev/null)" = 2 ] && [ "$(soxi -r "$take" 2>/dev/null)" = 48000 ] || fail "the take is not 48 kHz stereo"
[ "$frames" = "$click_frames" ] || fail "the take is not one whole click: $frames frames, where the click is $click_frames"
ok "Ctrl+S saved the click Playback Capture selected from its sound: $frames frames, peak $loudest"

# The take's 32-bit floats, both channels, are the click's samples from where it starts, each
# within one step of the 32-bit recording.
python3 - "$work/out.wav" "$take" "$click_start" <<'SAME' || fail "the take is not the click, sample for sample"
import struct, subprocess, sys
raw = subprocess.run(["sox", sys.argv[1], "-t", "s32", "-"], capture_output=True, check=True).stdout
metro = struct.unpack("<%di" % (len(raw) // 4), raw)[0::3]
data, at, take = open(sys.argv[2], "rb").read(), 12, None
while at + 8 <= len(data) and take is None:
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    if data[at:at + 4] == b"data":
        take = struct.unpack("<%df" % (size // 4), data[at + 8:at + 8 + size])
    at += 8 + size + (size & 1)
start = int(sys.argv[3])
click = metro[start:start + len(take) // 2]
sys.exit(not (take and len(click) == len(take) // 2
              and all(abs(x * 2 ** 31 - click[i // 2]) <= 1 for i, x in enumerate(take))))
SAME
ok "and it is that click, sample for sample, on both channels"
