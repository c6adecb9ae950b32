#!/usr/bin/env bash
# Takes played around the host timeline's zero, through the built bundle: our host plays each
# with its transport running from a timeline sample (a count-in starts before zero), Playback
# Capture selects the take's sound, and Ctrl+S in the window saves it. A take whose first sample
# lies at or after zero carries that sample's exact place in its Broadcast Wave time reference;
# one that begins before zero carries none. Runs on an X display (see InXvfb.sh).
#   TimelineTake.sh HOST BUNDLE [KEEP_FOLDER]
# With KEEP_FOLDER each take is kept there as START_SOUND.wav.
set -euo pipefail
host=$1 bundle=$2 keep=${3:-}

work=$(mktemp -d)
hostPid=""
trap 'kill $hostPid 2>/dev/null || true; rm -rf "$work"' EXIT

log=""
fail() { echo "FAIL: $*"; echo "--- host"; cat "$log"; exit 1; }

# The time reference of a WAV file's "bext" chunk, or "none" without one.
time_reference() {
    python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind == b"bext":
        print(struct.unpack("<Q", data[at + 8 + 338:at + 8 + 346])[0])
        sys.exit(0)
    at += 8 + size + (size & 1)
print("none")
EOF
}

# Whether FILE is written whole.
written() { python3 "$(dirname "$0")/support/wav_written.py" "$1"; }

# Plays a take from timeline sample START with sound from SOUND on, saves it with Ctrl+S and
# notes the saved file's time reference in $got.
take_played() {
    local start=$1 sound=$2
    log=$work/host$start.log
    "$host" take "$bundle" "$start" "$sound" >"$log" 2>&1 &
    hostPid=$!

    # However slow the machine, the host says when the take is held.
    while ! grep -q '^ready' "$log" 2>/dev/null; do
        kill -0 "$hostPid" 2>/dev/null || fail "the host ended before the take was held"
        sleep 0.1
    done
    local folder
    folder=$(sed -n 's/^ready //p' "$log")

    # A press below the waveform gives the window the keyboard; Ctrl+S saves the take.
    local window
    window=$(xdotool search --sync --name '^Quillomat$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local file=$folder/QuillomatExport.wav
    for attempt in $(seq 0 599); do
        written "$file" && break
        [ $((attempt % 10)) = 0 ] && xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 60)) click 1
        xdotool key ctrl+s
        sleep 0.2
    done
    written "$file" || fail "no take was saved whole into $folder"

    kill "$hostPid" 2>/dev/null || true
    wait "$hostPid" 2>/dev/null || true
    hostPid=""
    got=$(time_reference "$file")

    if [ -n "$keep" ]; then
        mv "$file" "$keep/${start}_${sound}.wav"
    else
        rm -f "$file"
    fi
}

# Cases: where the transport starts, where the sound starts, the time reference expected.
while read -r start sound expected; do
    take_played "$start" "$sound"
    [ "$got" = "$expected" ] || fail "a take played from $start, its sound from $sound: time reference $got, not $expected"
    echo "ok: a take played from timeline sample $start, its sound from $sound: time reference $expected"
done <<'CASES'
-1000 1000 1000
-96000 -96000 none
48000 48000 48000
CASES
echo "All checks passed."
