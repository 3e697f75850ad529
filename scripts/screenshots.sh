#!/bin/sh
# Takes the README's screenshots in a real terminal emulator: the terminal matrix's
# xterm run (scripts/terminal-matrix.sh: xterm on a virtual X display, DejaVu Sans Mono
# 12 pt, 80x25, 24-bit colour), each taken once its screen has settled. Installs what is
# missing (Debian or Ubuntu, through sudo when not root) and builds the program if needed.
#   sh scripts/screenshots.sh    writes docs/screenshots/{intro,prompt,result}.png
set -eu

cd "$(dirname "$0")/.."
mkdir -p docs/screenshots
VARMOTIS_MATRIX_SHOTS="$(pwd)/docs/screenshots" sh scripts/terminal-matrix.sh xterm
for shot in intro prompt result; do
  [ -s "docs/screenshots/$shot.png" ] && echo "wrote docs/screenshots/$shot.png"
done
