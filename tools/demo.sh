#!/usr/bin/env bash
# Sets everything up and runs Quillomat's main job: installs the packages, builds the
# plug-in, installs the bundle into ~/.vst3 and plays a built-in signal through the
# installed plug-in in our headless host, with a transport start and stop. Last it paints
# pictures of the plug-in window in its main states into build/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh

bundle=$(find build/Quillomat_artefacts -type d -name Quillomat.vst3 | head -n 1)
mkdir -p ~/.vst3
rm -rf ~/.vst3/Quillomat.vst3
cp -r "$bundle" ~/.vst3/
echo "Installed $HOME/.vst3/Quillomat.vst3"

build/quillomat-host demo ~/.vst3/Quillomat.vst3

build/quillomat-pictures build/pictures
