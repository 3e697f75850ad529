#!/bin/sh
# Takes VARMOTIS through intro, height prompt, result and exit in each terminal
# emulator that Debian packages and that runs on a virtual X display, each set up
# as the README's terminal table says, and screenshots every step.
#   sh scripts/terminal-matrix.sh [TERMINAL...]    default: all of them
#   sh scripts/terminal-matrix.sh --list           the terminals it knows
# Installs what is missing (Debian or Ubuntu, through sudo when not root) and
# builds the program if needed. Full-size screenshots and each terminal's logs go
# to a run directory outside the repository (VARMOTIS_MATRIX_DIR, else a new one
# under /tmp); small copies go to docs/terminals/TERMINAL-{intro,prompt,result,after}.png
# (after: the shell's screen once the program has left, a line with tabs printed on it).
# Prints one line per terminal: its version, its exit status, the size and
# colours the program saw, and how much of the height prompt is the program's
# brown. VARMOTIS_MATRIX_BIDI=default leaves each terminal's BiDi setting as
# shipped (the small copies then go to docs/terminals/default/). With
# VARMOTIS_MATRIX_SHOTS=DIR, xterm's intro, prompt and result go to DIR full size too.
set -u

cd "$(dirname "$0")/.." || exit 1
repo=$(pwd)
small="$repo/docs/terminals"
[ "${VARMOTIS_MATRIX_BIDI-}" != default ] || small="$small/default"

all="xterm gnome-terminal xfce4-terminal sakura lxterminal konsole kitty alacritty
mlterm urxvt st qterminal terminology tmux tmux-vte screen screen-vte xterm-latin1
xterm.js-canvas xterm.js-webgl xterm.js-dom"

# --- what each terminal is and how it is started -------------------------------

package_of() {
  case $1 in
    urxvt) echo rxvt-unicode ;;
    st) echo stterm ;;
    tmux) echo "tmux xterm" ;;
    tmux-vte) echo "tmux gnome-terminal" ;;
    screen) echo "screen xterm" ;;
    screen-vte) echo "screen gnome-terminal" ;;
    xterm-latin1) echo xterm ;;
    xterm.js-*) echo chromium ;;
    *) echo "$1" ;;
  esac
}

# The terminals built on VTE report the VTE library's version too.
version_of() {
  v=""
  for p in $(package_of "$1"); do
    v="$v $p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo '?')"
  done
  case $1 in
    gnome-terminal | xfce4-terminal | sakura | lxterminal | tmux-vte | screen-vte)
      v="$v (VTE $(dpkg-query -W -f='${Version}' libvte-2.91-0 2>/dev/null || echo '?'))"
      ;;
  esac
  echo "${v# }"
}

# GNOME Terminal's window belongs to a server started over the session bus, and
# its profile lives in dconf, on that bus too. The others need none (dbus-x11
# would start one for them on the display if they asked); xfce4-terminal not
# with --disable-server.
needs_dbus() {
  case $1 in
    gnome-terminal | tmux-vte | screen-vte) return 0 ;;
    *) return 1 ;;
  esac
}

# A setting that stops the terminal reordering right-to-left text; left out with
# VARMOTIS_MATRIX_BIDI=default, to see whether the terminal still needs it.
bidi_off() {
  [ "${VARMOTIS_MATRIX_BIDI-}" = default ] || echo "$1"
}

# Writes the terminal's own settings under the run's private HOME ($home).
configure() {
  case $1 in
    kitty)
      mkdir -p "$home/.config/kitty"
      cat >"$home/.config/kitty/kitty.conf" <<EOF
font_family DejaVu Sans Mono
font_size 12
$(bidi_off "force_ltr yes")
remember_window_size no
initial_window_width 80c
initial_window_height 25c
placement_strategy top-left
window_padding_width 0
cursor_blink_interval 0
update_check_interval 0
EOF
      ;;
    alacritty)
      mkdir -p "$home/.config/alacritty"
      cat >"$home/.config/alacritty/alacritty.yml" <<'EOF'
window:
  dimensions:
    columns: 80
    lines: 25
font:
  normal:
    family: DejaVu Sans Mono
  size: 12
cursor:
  blinking: Never
EOF
      ;;
    konsole)
      mkdir -p "$home/.local/share/konsole" "$home/.config"
      cat >"$home/.local/share/konsole/Matrix.profile" <<EOF
[Appearance]
Font=DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0

[Terminal Features]
$(bidi_off BidiRenderingEnabled=false)

[General]
Name=Matrix
Parent=FALLBACK/
TerminalColumns=80
TerminalRows=25
ShowTerminalSizeHint=false
EOF
      cat >"$home/.config/konsolerc" <<'EOF'
[Desktop Entry]
DefaultProfile=Matrix.profile

[KonsoleWindow]
ShowMenuBarByDefault=false

[MainWindow][Toolbar mainToolBar]
Hidden=true

[MainWindow][Toolbar sessionToolbar]
Hidden=true
EOF
      ;;
    mlterm)
      mkdir -p "$home/.mlterm"
      cat >"$home/.mlterm/main" <<EOF
$(bidi_off "use_ctl = false")
termtype = xterm-256color
geometry = 80x25
fontsize = 16
type = xft
use_anti_alias = true
scrollbar_mode = none
EOF
      cat >"$home/.mlterm/aafont" <<'EOF'
DEFAULT = DejaVu Sans Mono
ISO10646_UCS4_1 = DejaVu Sans Mono
EOF
      ;;
    qterminal)
      mkdir -p "$home/.config/qterminal.org"
      cat >"$home/.config/qterminal.org/qterminal.ini" <<EOF
[General]
$(bidi_off enabledBidiSupport=false)
fontFamily=DejaVu Sans Mono
fontSize=12
AskOnExit=false
MenuVisible=false
HideTabBarWithOneTab=true
showTerminalSizeHint=false
SaveSizeOnExit=false
SavePosOnExit=false
EOF
      ;;
    lxterminal)
      mkdir -p "$home/.config/lxterminal"
      cat >"$home/.config/lxterminal/lxterminal.conf" <<'EOF'
[general]
fontname=DejaVu Sans Mono 12
hidemenubar=true
hidescrollbar=true
EOF
      ;;
    sakura)
      mkdir -p "$home/.config/sakura"
      cat >"$home/.config/sakura/sakura.conf" <<'EOF'
[sakura]
font=DejaVu Sans Mono 12
show_tab_bar=multiple
scrollbar=false
EOF
      ;;
    tmux | tmux-vte)
      # tmux passes the BiDi modes on to the terminal outside only when allowed to.
      cat >"$home/tmux.conf" <<EOF
set -g status off
$(bidi_off "set -g allow-passthrough on")
EOF
      ;;
    screen | screen-vte)
      cat >"$home/screenrc" <<'EOF'
altscreen on
startup_message off
EOF
      ;;
  esac
}

# After configure, the terminal running "sh $inner" (its whole command line).
# Runs in the foreground of the terminal's own run.
start_terminal() {
  x_opts="-u8 -fa 'DejaVu Sans Mono' -fs 12 -geometry 80x25+0+0 -tn xterm-256color"
  x_opts="$x_opts -xrm 'XTerm*allowTitleOps: false' -xrm 'XTerm*cursorBlink: false'"
  case $1 in
    xterm) eval "xterm $x_opts -e sh \"\$inner\"" ;;
    tmux) eval "xterm $x_opts -e tmux -S \"\$home/tmux.sock\" -f \"\$home/tmux.conf\" new-session sh \"\$inner\"" ;;
    screen) eval "xterm $x_opts -e screen -c \"\$home/screenrc\" sh \"\$inner\"" ;;
    # xterm in a Latin-1 locale decodes no UTF-8: the program shows its notice there.
    xterm-latin1)
      x_opts=${x_opts#-u8 }
      eval "LANG=C LC_ALL=C xterm $x_opts -e sh \"\$inner\""
      ;;
    gnome-terminal)
      gnome_font
      gnome-terminal --wait --geometry=80x25+0+0 -- sh "$inner"
      ;;
    tmux-vte)
      gnome_font
      gnome-terminal --wait --geometry=80x25+0+0 -- \
        tmux -S "$home/tmux.sock" -f "$home/tmux.conf" new-session sh "$inner"
      ;;
    screen-vte)
      gnome_font
      gnome-terminal --wait --geometry=80x25+0+0 -- screen -c "$home/screenrc" sh "$inner"
      ;;
    xfce4-terminal)
      xfce4-terminal --disable-server --geometry=80x25+0+0 --font='DejaVu Sans Mono 12' \
        --hide-menubar --hide-scrollbar -x sh "$inner"
      ;;
    sakura) sakura -c 80 -r 25 -f 'DejaVu Sans Mono 12' -x "sh $inner" ;;
    lxterminal) lxterminal --no-remote --geometry=80x25 -e "sh $inner" ;;
    konsole) konsole --separate --hide-menubar --hide-tabbar --profile Matrix -e sh "$inner" ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty sh "$inner" ;;
    alacritty) LIBGL_ALWAYS_SOFTWARE=1 alacritty -e sh "$inner" ;;
    mlterm) mlterm -e sh "$inner" ;;
    urxvt) urxvt -geometry 80x25+0+0 -fn 'xft:DejaVu Sans Mono:size=12' -e sh "$inner" ;;
    st) stterm -g 80x25+0+0 -f 'DejaVu Sans Mono:size=12' -e sh "$inner" ;;
    qterminal) qterminal -e "sh $inner" ;;
    terminology) terminology -g 80x25 -f 'DejaVu Sans Mono/12' -e sh "$inner" ;;
  esac
}

# GNOME Terminal takes its font from its profile, in dconf on the session bus.
gnome_font() {
  profile="org.gnome.Terminal.Legacy.Profile:/org/gnome/terminal/legacy/profiles:/:b1dcc9dd-5262-4d8d-a863-c897e6d979b9/"
  gsettings set "$profile" use-system-font false 2>/dev/null || true
  gsettings set "$profile" font 'DejaVu Sans Mono 12' 2>/dev/null || true
  gsettings set "$profile" cursor-blink-mode off 2>/dev/null || true
}

# EFL draws nothing until a window manager has managed its window.
needs_window_manager() {
  [ "$1" = terminology ]
}

# --- one terminal's run --------------------------------------------------------

# The terminal's largest visible top-level window, if it has one yet.
main_window() {
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  best="" best_area=0
  for w in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    [ "$(printf '0x%x' "$w")" != "$root" ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ "${WIDTH:-0}" -lt 1280 ] || continue
    area=$((WIDTH * HEIGHT))
    [ "$area" -le "$best_area" ] || { best=$w best_area=$area; }
  done
  echo "$best"
}

# Resizes the window until the program's terminal is 80x25, for terminals that
# cannot be told their size in characters (or do not keep it).
fit_80x25() {
  i=0
  while [ $i -lt 8 ]; do
    read -r rows cols <"$dir/size" || return 1
    [ "$rows $cols" != "25 80" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$window")"
    cw=$((WIDTH / cols)) ch=$((HEIGHT / rows))
    xdotool windowsize "$window" $((WIDTH + (80 - cols) * cw)) $((HEIGHT + (25 - rows) * ch))
    sleep 1
    i=$((i + 1))
  done
  return 1
}

wait_for() { # FILE TENTHS
  n=0
  while [ ! -s "$1" ]; do
    n=$((n + 1))
    [ $n -le "$2" ] || return 1
    sleep 0.1
  done
}

shot() {
  if xwd -silent -id "$window" >"$dir/$1.xwd" 2>/dev/null; then
    convert "xwd:$dir/$1.xwd" "$dir/$1.png" && rm -f "$dir/$1.xwd"
    # Small enough for the repository, large enough to see order and colours.
    convert "$dir/$1.png" -resize 50% +dither -colors 16 -strip "PNG8:$small/$name-$1.png"
    # The README's own, full size, from xterm's run (scripts/screenshots.sh).
    if [ -n "${VARMOTIS_MATRIX_SHOTS-}" ] && [ "$name" = xterm ] && [ "$1" != after ]; then
      cp "$dir/$1.png" "$VARMOTIS_MATRIX_SHOTS/$1.png"
    fi
    shots=$((shots + 1))
  fi
}

# Share of the picture in the program's brown (#AA5500, or #AF5F00 from the
# 256-colour palette), in percent.
brown_share() {
  [ -s "$1" ] || { echo "-"; return; }
  convert "$1" -alpha off -fuzz 4% -fill white -opaque '#AA5500' -opaque '#AF5F00' \
    -fill black +opaque white -format '%[fx:int(100*mean+0.5)]' info: 2>/dev/null || echo "?"
}

# xterm.js, the terminal of VS Code, JupyterLab and ttyd, in a page of our own
# (scripts/browser/) on a pty from node-pty, in headless Chromium: the check waits on
# each screen itself.
drive_browser() {
  name=$1
  dir="$run/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  result=$(NODE_MODULES="$repo/build-browser/node_modules" \
    node "$repo/scripts/browser/check.mjs" "${name#xterm.js-}" "$dir" "$repo" 2>"$dir/check.log")
  for step in intro prompt result after; do
    [ -s "$dir/$step.png" ] || continue
    convert "$dir/$step.png" -resize 50% +dither -colors 16 -strip "PNG8:$small/$name-$step.png"
  done
  echo "${result:-no result: see $dir/check.log}" >"$dir/outcome"
}

# Share of the picture in the given colours, in percent.
colour_share() { # PNG COLOUR...
  f=$1
  shift
  opaque=""
  for c in "$@"; do opaque="$opaque -opaque $c"; done
  # shellcheck disable=SC2086  # one word per option
  convert "$f" -alpha off -fuzz 4% -fill white $opaque -fill black +opaque white \
    -format '%[fx:int(100*mean+0.5)]' info: 2>/dev/null || echo 0
}

# The program's colours as the terminals show them: VGA, or the nearest of 256.
blue="#0000AA #0000AF"
grey="#AAAAAA #A8A8A8"
brown="#AA5500 #AF5F00"

# Screen states, checked on a small grab ($probe).
settled() { true; }
intro_shown() { [ "$(colour_share "$probe" $blue)" -ge 10 ]; } # the intro box
# The cycle's brown with a prompt box, or with the result panel.
prompt_shown() { [ "$(colour_share "$probe" $brown)" -ge 50 ] && [ "$(colour_share "$probe" $grey)" -ge 2 ]; }
result_shown() { [ "$(colour_share "$probe" $brown)" -ge 30 ] && [ "$(colour_share "$probe" $grey)" -ge 18 ]; }
# The weight box, which differs from the height box (its last grab: $shown).
weight_shown() { [ "$sum" != "$shown" ] && prompt_shown; }

# Waits until the window shows a state: two grabs in a row alike (it has settled) and
# STATE holds of them; gives up after ten seconds.
wait_screen() { # STATE
  probe="$dir/probe.png"
  previous=""
  shown=${shown-}
  n=0
  while [ $n -lt 40 ]; do
    xwd -silent -id "$window" 2>/dev/null | convert xwd:- -sample 25% "$probe" 2>/dev/null
    sum=$(md5sum <"$probe")
    [ "$sum" != "$previous" ] || ! "$1" || { shown=$sum; return 0; }
    previous=$sum
    n=$((n + 1))
    sleep 0.2
  done
  return 1
}

# Runs in a process group of its own under a time-out: prints its outcome into
# $dir/outcome.
drive() {
  name=$1
  dir="$run/$name"
  home="$dir/home"
  rm -rf "$dir"
  mkdir -p "$home"
  chmod 700 "$home"
  inner="$dir/inner.sh"
  shots=0
  truecolor=""
  # xterm takes COLORTERM out of what it runs, though it shows 24-bit colour. GNU screen
  # gets the outer terminal's COLORTERM as GNOME Terminal passes it on, though it has no
  # 24-bit colour itself.
  case $name in xterm | screen | xterm-latin1) truecolor=1 ;; esac
  # The program's side: what it was given, its size once settled, then its exit
  # status. It starts once the driver says the size is right (or after 10 s).
  cat >"$inner" <<EOF
#!/bin/sh
d='$dir'
[ -z "$truecolor" ] || export COLORTERM=truecolor
echo "TERM=\${TERM-} COLORTERM=\${COLORTERM-}" >"\$d/env"
n=0
while [ ! -e "\$d/go" ] && [ \$n -lt 100 ]; do
  stty size >"\$d/size.new" 2>/dev/null && mv "\$d/size.new" "\$d/size"
  sleep 0.1
  n=\$((n + 1))
done
stty size >"\$d/size.final"
cd '$repo' || exit 1
./build/varmotis
echo \$? >"\$d/status"
# The shell's screen after o: its tab stops and colours as before.
printf 'after o:\t1\t2\t3\n'
sleep 3
EOF
  configure "$name"

  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  n=0
  until [ -e "/tmp/.X11-unix/X$display" ]; do
    n=$((n + 1))
    [ $n -lt 100 ] || { echo "Xvfb did not start" >"$dir/outcome"; return; }
    sleep 0.1
  done
  export DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config"
  export XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
  export XDG_RUNTIME_DIR="$home/runtime" SCREENDIR="$home/screens"
  mkdir -p "$XDG_RUNTIME_DIR" "$SCREENDIR"
  chmod 700 "$XDG_RUNTIME_DIR" "$SCREENDIR"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset COLORTERM TMUX STY

  if needs_window_manager "$name"; then
    openbox >"$dir/openbox.log" 2>&1 &
    sleep 1
  fi
  if needs_dbus "$name"; then
    dbus-run-session -- sh "$self" --start "$name" "$home" "$inner" >"$dir/terminal.log" 2>&1 &
  else
    start_terminal "$name" >"$dir/terminal.log" 2>&1 &
  fi

  if ! wait_for "$dir/size" 300; then
    echo "no terminal: see $dir/terminal.log" >"$dir/outcome"
    return
  fi
  sleep 1
  if needs_window_manager "$name"; then
    window=$(xdotool search --onlyvisible --class "^$name\$" 2>/dev/null | head -n 1)
  else
    window=$(main_window)
  fi
  [ -n "$window" ] || { echo "no window found" >"$dir/outcome"; return; }
  xdotool mousemove --window "$window" 40 40 2>/dev/null
  xdotool windowfocus "$window" 2>/dev/null
  # terminology opens with its scale chooser the first time; Enter takes the
  # default and closes it.
  if [ "$name" = terminology ]; then
    xdotool key Return
    sleep 1
  fi
  if needs_window_manager "$name"; then
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool click 1
  fi
  fit_80x25 || true
  touch "$dir/go"
  # Each step waits for the screen it leads to. Keys typed early are kept by the program.
  wait_screen intro_shown
  shot intro
  xdotool key space
  wait_screen prompt_shown
  xdotool type --delay 120 '1.80'
  wait_screen settled
  shot prompt
  xdotool key Return
  wait_screen weight_shown
  # A bell may have raised a notice of the terminal's own (Konsole): the keys go back to it.
  xdotool windowfocus "$window" 2>/dev/null
  xdotool type --delay 120 '70'
  xdotool key Return
  wait_screen result_shown
  shot result
  xdotool key o
  wait_for "$dir/status" 100 || true
  wait_screen settled
  shot after

  status=$(cat "$dir/status" 2>/dev/null || echo "none")
  env=$(cat "$dir/env")
  size=$(tr ' ' x <"$dir/size.final")
  echo "exit $status, $shots screenshots, ${size#*x}x${size%x*}, $env, brown $(brown_share "$dir/prompt.png")% of the prompt" >"$dir/outcome"
}

# Ends every process that carries the tag of a terminal's run.
end_tagged() {
  for _ in 1 2; do
    for e in /proc/[0-9]*/environ; do
      p=${e#/proc/}
      p=${p%/environ}
      [ "$p" != "$$" ] || continue
      if grep -qzx "VARMOTIS_MATRIX_TAG=$1" "$e" 2>/dev/null; then
        kill "$p" 2>/dev/null
      fi
    done
    sleep 0.5
  done
}

# --- the matrix ----------------------------------------------------------------

self="$repo/scripts/terminal-matrix.sh"
case ${1-} in
  --list)
    echo "$all" | tr '\n' ' '
    echo
    exit 0
    ;;
  --start) # NAME HOME INNER, inside a D-Bus session
    home=$3 inner=$4
    start_terminal "$2"
    exit
    ;;
  --drive) # NAME RUN
    run=$3
    case $2 in
      xterm.js-*) drive_browser "$2" ;;
      *) drive "$2" ;;
    esac
    exit 0
    ;;
esac
chosen=${*:-$all}

# xvfb: the X display; fonts-dejavu-core: a monospaced font with the Arabic
# presentation forms; xdotool: keys and window sizes; x11-apps: xwd, which grabs
# a window; x11-utils: xwininfo; imagemagick: xwd to PNG, the small copies and
# the colour count; dbus, dbus-x11: a session bus for the terminals that need
# one; libgl1-mesa-dri: software OpenGL for kitty and alacritty; openbox: a
# window manager for terminology; chromium: the browser check, whose packages
# (xterm.js, node-pty, puppeteer-core: scripts/browser/package.json) npm installs
# into build-browser/ (npm from Debian where there is none: Node.js from elsewhere
# brings its own).
packages="xvfb fonts-dejavu-core xdotool x11-apps x11-utils imagemagick dbus dbus-x11
libgl1-mesa-dri openbox xterm gnome-terminal xfce4-terminal sakura lxterminal konsole kitty
alacritty mlterm rxvt-unicode stterm qterminal terminology tmux screen chromium"
# shellcheck source=scripts/packages.sh
. scripts/packages.sh
# shellcheck disable=SC2086  # one word per package
install_missing $packages
[ -x build/varmotis ] || sh scripts/setup.sh
case " $chosen " in
  *" xterm.js-"*)
    command -v npm >/dev/null || install_missing npm
    if [ ! -d build-browser/node_modules ]; then
      mkdir -p build-browser
      cp scripts/browser/package.json build-browser/
      (cd build-browser && npm install --no-audit --no-fund >npm.log 2>&1) ||
        echo "npm install failed: see build-browser/npm.log"
    fi
    ;;
esac

run=${VARMOTIS_MATRIX_DIR:-$(mktemp -d /tmp/varmotis-matrix.XXXXXX)}
mkdir -p "$run" "$small"
echo "run directory: $run"

for name in $chosen; do
  case " $(echo "$all" | tr '\n' ' ') " in
    *" $name "*) ;;
    *)
      echo "$name: unknown terminal (--list shows them)"
      continue
      ;;
  esac
  # Every process of this terminal's run carries the tag in its environment, so
  # that what is left of it afterwards (servers started over D-Bus included) can
  # be found and ended by process id.
  tag="varmotis-matrix-$$-$name"
  VARMOTIS_MATRIX_TAG=$tag timeout -k 5 90 sh "$self" --drive "$name" "$run" 2>/dev/null
  end_tagged "$tag"
  outcome=$(cat "$run/$name/outcome" 2>/dev/null || echo "timed out")
  echo "$name ($(version_of "$name")): $outcome"
done
