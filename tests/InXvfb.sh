#!/usr/bin/env bash
# Runs a command on a private X display: Xvfb with the openbox window manager (JUCE's
# top-level windows need one to map properly).
#   InXvfb.sh COMMAND [ARGS...]
set -euo pipefail

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
wm=""
trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$displayFile"' EXIT

for _ in $(seq 100); do
    [ -s "$displayFile" ] && break
    sleep 0.1
done

export DISPLAY=":$(head -n 1 "$displayFile")"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

"$@"
