#!/usr/bin/env bash
# Sets everything up and runs Quillomat's main job: installs the packages, builds the
# plug-in, installs the VST3 bundle into ~/.vst3, the LV2 bundle into ~/.lv2 and the
# standalone recorder into ~/.local/bin with a desktop menu entry, and plays a built-in signal
# through the installed plug-in in our headless host, with a transport start and stop. Last it
# paints pictures of the plug-in window in its main states into build/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
QUILLOMAT_BUILD_TARGET="all QuillomatPictures" tools/build.sh

bundle=$(find build/Quillomat_artefacts -type d -name Quillomat.vst3 | head -n 1)
mkdir -p ~/.vst3
rm -rf ~/.vst3/Quillomat.vst3
cp -r "$bundle" ~/.vst3/
echo "Installed $HOME/.vst3/Quillomat.vst3"

lv2=$(find build/Quillomat_artefacts -type d -name Quillomat.lv2 | head -n 1)
mkdir -p ~/.lv2
rm -rf ~/.lv2/Quillomat.lv2
cp -r "$lv2" ~/.lv2/
echo "Installed $HOME/.lv2/Quillomat.lv2 (LV2 URI https://tervalen.audio/plugins/quillomat)"

standalone=$(find build/Quillomat_artefacts -type f -path '*/Standalone/Quillomat' | head -n 1)
mkdir -p ~/.local/bin ~/.local/share/applications ~/.local/share/icons/hicolor/scalable/apps
install -m 755 "$standalone" ~/.local/bin/Quillomat
sed "s|@QUILLOMAT_BINARY@|$HOME/.local/bin/Quillomat|" resources/quillomat.desktop > ~/.local/share/applications/quillomat.desktop
cp resources/quillomatlogo.svg ~/.local/share/icons/hicolor/scalable/apps/quillomat.svg
echo "Installed $HOME/.local/bin/Quillomat (the standalone recorder) and its menu entry"

build/quillomat-host demo ~/.vst3/Quillomat.vst3

build/quillomat-pictures build/pictures
