#!/usr/bin/env bash
# Runs a command on a private X display: Xvfb with the openbox window manager (JUCE's
# top-level windows need one to map properly).
#   InXvfb.sh COMMAND [ARGS...]
#
# The display number is a high, random one, never :0: a program without DISPLAY (the unit
# tests, say) falls back to :0, and would otherwise join this display and lose its
# connection when the display goes away.
set -euo pipefail

xvfb="" wm=""
unset DISPLAY
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT

for number in $(shuf -i 100-899 -n 20); do
    [ -e "/tmp/.X11-unix/X$number" ] && continue
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
    xvfb=$!

    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done

    if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb" 2>/dev/null; then
        export DISPLAY=":$number"
        break
    fi
done

[ -n "${DISPLAY:-}" ] && kill -0 "$xvfb" 2>/dev/null || { echo "no X display could be started"; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

"$@"
