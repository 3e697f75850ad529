#!/bin/sh
# Takes the README's screenshots in a real terminal emulator: xterm on a virtual X
# display, DejaVu Sans Mono 12 pt, 80x25, 24-bit colour. Installs what is missing
# (Debian or Ubuntu, through sudo when not root) and builds the program if needed.
#   sh scripts/screenshots.sh    writes docs/screenshots/{intro,prompt,result}.png
set -eu

cd "$(dirname "$0")/.."
repo=$(pwd)
out="$repo/docs/screenshots"

# xvfb: the X display; xterm: the terminal; fonts-dejavu-core: a monospaced font
# with the Arabic presentation forms; xdotool: typing into xterm; x11-apps: xwd,
# which grabs the window; imagemagick: xwd to PNG.
packages="xvfb xterm fonts-dejavu-core xdotool x11-apps imagemagick"
. scripts/packages.sh
# shellcheck disable=SC2086  # one word per package
install_missing $packages
[ -x build/varmotis ] || sh scripts/setup.sh

# The program runs where only it and its driver are, as an installed copy does.
work=$(mktemp -d)
cp build/varmotis vegaf.com "$work/"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -z "$xterm_pid" ] || kill "$xterm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
tries=0
until [ -e "/tmp/.X11-unix/X$display" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

# No window manager: the title stays ours (allowTitleOps off) and keys reach the
# window under the pointer. xterm drops COLORTERM from its own environment, so it
# is set for the program inside.
# shellcheck disable=SC2016  # $1 is for the inner sh
LC_ALL=C.UTF-8 xterm -u8 -fa 'DejaVu Sans Mono' -fs 12 -geometry 80x25+0+0 \
  -title varmotis-shot -xrm 'XTerm*allowTitleOps: false' -xrm 'XTerm*cursorBlink: false' \
  -e env COLORTERM=truecolor sh -c 'cd "$1" && exec ./varmotis' sh "$work" &
xterm_pid=$!
window=$(xdotool search --sync --name '^varmotis-shot$' | head -n 1)
xdotool mousemove --window "$window" 20 20

shot() {
  xwd -silent -id "$window" | convert xwd:- "$out/$1.png"
  echo "wrote docs/screenshots/$1.png"
}

mkdir -p "$out"
sleep 1.5       # the intro is up; it takes a key after two seconds
shot intro
xdotool key space
sleep 3         # the banner slides up, the beep, the height box
xdotool type --delay 120 '1.80'
sleep 0.5
shot prompt
xdotool key Return
sleep 1.5       # the weight box
xdotool type --delay 120 '70'
xdotool key Return
sleep 2.5       # the five tones, then the result
shot result
xdotool key o
sleep 0.5
