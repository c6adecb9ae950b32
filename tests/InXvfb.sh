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

# The display is ours once its lock names our server and it answers: another run may have
# taken the same number a moment before, or a server just gone may have left its socket. The
# server never resets (-noreset): one that resets when its last client leaves, as this check
# does, turns away whoever connects next.
ours() { [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")" = "$xvfb" ] && xprop -display ":$1" -root >/dev/null 2>&1; }

for number in $(shuf -i 100-899 -n 20); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null &
    xvfb=$!

    for _ in $(seq 600); do
        ours "$number" && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done

    if ours "$number" && kill -0 "$xvfb" 2>/dev/null; then
        export DISPLAY=":$number"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
done

[ -n "${DISPLAY:-}" ] && kill -0 "$xvfb" 2>/dev/null || { echo "no X display could be started"; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!

# The window manager is in charge once it names itself on the root window.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "the window manager did not start"; exit 1; }

"$@"
