#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quillomat needs (run as root).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source          # JUCE 7 with the VST3 SDK, and the libraries it builds against
    libgtest-dev libbenchmark-dev
    libx11-dev fonts-dejavu-core # the window's screen check and the window's text
    xvfb openbox x11-utils       # a real X display with a window manager for the window test
    libflac-dev                  # FLAC takes, written by the system's libFLAC
    sox flac                     # independent readers of the exported files
    xdotool libgtk-3-dev         # real pointer events, and a drop target not built on JUCE
    ardour                       # a real DAW's VST3 scanner, used by the tests
    lilv-utils liblilv-dev jalv  # LV2 hosts not built on JUCE, for the LV2 plug-in's tests
    jackd2 libjack-jackd2-dev    # a JACK server (its dummy driver) for jalv and the standalone
    python3                      # the LV2 checks' script
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
