#!/usr/bin/env bash
# The standalone recorder on a JACK server with the dummy driver, on an X display (see
# InXvfb.sh): a metronome played into its input is recorded, Playback Capture selects a click
# from its sound alone (there is no transport), Ctrl+S in the window saves it into the takes
# folder, and nothing comes out of the recorder's outputs.
#   StandaloneRecorder.sh STANDALONE
# Exits 77 (CTest's skip), saying why, where JACK cannot run here.
set -euo pipefail
app=$1

work=$(mktemp -d)
pids=()
# Clients go first: one whose server went away waits out the server's timeout on each call.
# Whatever has not gone after five seconds is killed.
cleanup() {
    local pid alive
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.2; done
    for _ in $(seq 50); do
        alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
    kill -9 "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- recorder"; cat "$work/app.log" || true; exit 1; }
ok() { echo "ok: $*"; }
above() { awk -v value="$1" -v limit="$2" 'BEGIN { exit !(value > limit) }'; }
peak() { sox "$1" -n "${@:2}" stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }

for tool in jackd jack_wait jack_metro jack_connect jack_lsp jack_rec xdotool sox soxi awk; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

export HOME=$work/home TMPDIR=$work
# One name for this test's server, so that one killed before it could leave gives its slot to
# the next rather than use up JACK's few; slow clients get 20 s a cycle on a busy machine.
export JACK_DEFAULT_SERVER=quillomat-standalone JACK_NO_AUDIO_RESERVATION=1
mkdir -p "$HOME/.config"

jackd --no-realtime -t 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 20 >/dev/null 2>&1 || { echo "SKIPPED: a JACK server on the dummy driver would not start here"; exit 77; }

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

for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q '^Quillomat:in_2$' && break
    sleep 0.1
done
jack_lsp | grep -q '^Quillomat:in_1$' && jack_lsp | grep -q '^Quillomat:in_2$' || fail "the recorder has no JACK inputs"
ok "the recorder runs as a JACK client with two inputs"

window=$(xdotool search --sync --name '^Quillomat$' | head -n 1)
[ -n "$window" ] || fail "no window"
ok "its window is on the display"

# Nothing comes out while the input plays: the recorder records, it does not monitor.
jack_metro -n metro -b 120 -f 440 -A 0.5 -D 100 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
jack_connect metro:120_bpm Quillomat:in_1
jack_connect metro:120_bpm Quillomat:in_2
jack_rec -f "$work/out.wav" -d 2 -b 32 metro:120_bpm Quillomat:out_1 Quillomat:out_2 >/dev/null 2>&1
peaks=$(peak "$work/out.wav" remix 1)
silent=$(peak "$work/out.wav" remix 2,3)
above "$peaks" 0.4 || fail "the metronome did not play (peak $peaks)"
[ "$silent" = "0.000000" ] || fail "the recorder's outputs are not silent (peak $silent)"
ok "the metronome played into it (peak $peaks) and its outputs stayed silent"

# A click ends a take after a tenth of a second of silence; the window holds it selected.
# A press on the window below the waveform gives it the keyboard, and Ctrl+S saves the take.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 60)) click 1
sleep 0.5
xdotool key ctrl+s

take=$HOME/Music/Quillomat/QuillomatExport.wav
for _ in $(seq 50); do [ -s "$take" ] && break; sleep 0.1; done
[ -s "$take" ] || fail "no take was saved into $HOME/Music/Quillomat"
frames=$(soxi -s "$take" 2>/dev/null)
loudest=$(peak "$take")
[ "$(soxi -c "$take" 2>/dev/null)" = 2 ] && [ "$(soxi -r "$take" 2>/dev/null)" = 48000 ] || fail "the take is not 48 kHz stereo"
[ "$frames" -ge 2400 ] && [ "$frames" -le 9600 ] || fail "the take is not one click: $frames frames"
above "$loudest" 0.4 || fail "the take is not the click (peak $loudest)"
ok "Ctrl+S saved the click Playback Capture selected from its sound: $frames frames, peak $loudest"
