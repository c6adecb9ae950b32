#!/usr/bin/env bash
# Drags the take out of the plug-in's window with real pointer events (xdotool) onto a drop
# target that is not built on JUCE, and checks that the target received the exported WAV
# file's URI. Runs on an X display (see InXvfb.sh).
#   DragOut.sh HOST BUNDLE DROP_TARGET
set -euo pipefail
host=$1 bundle=$2 target=$3

work=$(mktemp -d)
hostPid="" targetPid=""
trap 'kill $hostPid $targetPid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; echo "--- host"; cat "$work/host.log"; echo "--- drop target"; cat "$work/target.log"; exit 1; }

# The drop target to the right of the plug-in's window.
targetX=1000 targetY=100
"$target" "$targetX" "$targetY" 3600 >"$work/target.log" 2>&1 &
targetPid=$!

# The host plays a take and stops; Playback Capture selects it and holds the view.
"$host" drag "$bundle" >"$work/host.log" 2>&1 &
hostPid=$!

for _ in $(seq 1800); do
    grep -q '^ready' "$work/host.log" && grep -q '^listening' "$work/target.log" && break
    sleep 0.1
done
grep -q '^ready' "$work/host.log" || fail "the host never showed the take"
read -r _ x y < <(grep '^ready' "$work/host.log")
echo "the take is on screen at $x,$y; dragging it to the drop target at $((targetX + 120)),$((targetY + 120))"

# Press on the take, move over in steps as a hand would, release over the target.
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool mousedown 1
sleep 0.2
for step in $(seq 1 20); do
    xdotool mousemove $((x + (targetX + 120 - x) * step / 20)) $((y + (targetY + 120 - y) * step / 20))
    sleep 0.05
done

# Releases once the target knows the drag is over it; the pointer stirs until then, as the
# drag may have started only after the last move was handled.
for step in $(seq 1800); do
    grep -q '^hovering' "$work/target.log" && break
    xdotool mousemove $((targetX + 120 + step % 2)) $((targetY + 120))
    sleep 0.1
done
grep -q '^hovering' "$work/target.log" || fail "the drag never reached the drop target"
xdotool mouseup 1

# The target ends after the drop.
for _ in $(seq 1800); do
    kill -0 "$targetPid" 2>/dev/null || break
    sleep 0.1
done

uri=$(grep -m 1 '^file://' "$work/target.log" || true)
[ -n "$uri" ] || fail "the drop target received no file"
path=${uri#file://}
path=${path%$'\r'}
path=$(printf '%b' "${path//%/\\x}") # undo the URI's percent escapes
echo "the drop target received $uri"

case "$(basename "$path")" in QuillomatExport*.wav) ;; *) fail "not an export: $path" ;; esac
[ -s "$path" ] || fail "the dropped file is missing or empty: $path"
[ "$(soxi -c "$path")" = 2 ] || fail "channels: $(soxi -c "$path")"
[ "$(soxi -r "$path")" = 48000 ] || fail "rate: $(soxi -r "$path")"
[ "$(soxi -e "$path")" = "Floating Point PCM" ] || fail "encoding: $(soxi -e "$path")"
echo "ok: $(soxi -D "$path") s of 2-channel 32-bit float audio at 48000 Hz in $path"
rm -f "$path"
