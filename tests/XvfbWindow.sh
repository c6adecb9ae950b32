#!/usr/bin/env bash
# Runs the headless host's window check on a private X display: Xvfb with the openbox window
# manager (JUCE's top-level windows need one to map properly).
#   XvfbWindow.sh HOST BUNDLE PICTURE.png
set -euo pipefail
host=$1 bundle=$2 picture=$3

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$displayFile"' EXIT
wm=""

for _ in $(seq 100); do
    [ -s "$displayFile" ] && break
    sleep 0.1
done

export DISPLAY=":$(head -n 1 "$displayFile")"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

"$host" window "$bundle" "$picture"
