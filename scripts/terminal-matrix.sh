#!/bin/sh
# Takes VARMOTIS through its screens in each terminal emulator that Debian packages, each
# on a virtual X display of its own (foot in a Wayland compositor on it), and
# compares every screenshot with xterm's, cell by cell in the terminal's own grid.
#   sh scripts/terminal-matrix.sh [OPTION...] [TERMINAL...]    default: all of them
#     --settings readme|default   the README's settings (the default), or each terminal
#                                 as shipped in a fresh HOME
#     --size COLSxROWS            the window's size in cells (80x25)
#     --jobs N                    terminals run at once, each on a display of its own
#                                 from :90 on (4); --first-display N starts from :N
#     --ask                       instead of the program: what the terminal answers to
#                                 XTVERSION, secondary and primary DA and OSC 12 (or to
#                                 the printf strings in VARMOTIS_MATRIX_QUESTIONS), and
#                                 the environment it gives
#     --replay DIR [--label L]    instead of the program: the bytes of DIR/NN-STAGE.bin
#                                 (record.py's), shown stage by stage
#   sh scripts/terminal-matrix.sh --record ASKED OUT [--without-override] [--size CxR]
#                                 the program's bytes, stage by stage, for each terminal
#                                 of the --ask run ASKED (RUN/SETTINGS-SIZE): its TERM,
#                                 environment and answers played on a pseudo-terminal;
#                                 OUT/TERMINAL/ is then a --replay directory
#   sh scripts/terminal-matrix.sh --list          the terminals it knows
#   sh scripts/terminal-matrix.sh --table RUN [SET...]   the comparison's table, as Markdown
#   sh scripts/terminal-matrix.sh --compare RUN   compares a run's pictures again
# Installs what is missing (Debian or Ubuntu, through sudo when not root) and builds the
# program if needed. Everything goes to a run directory outside the repository
# (VARMOTIS_MATRIX_DIR, else a new one under /tmp): RUN/SETTINGS-SIZE[-LABEL]/TERMINAL/
# holds the calibration picture, each stage's picture, the terminal's log, what the
# program saw and cells.txt, the comparison. xterm with the README's settings at the same
# size is the reference, run first when the run directory lacks it. Small copies of the
# 80x25 pictures go to docs/terminals/ (docs/terminals/default/ for the default
# settings); with VARMOTIS_MATRIX_SHOTS=DIR, xterm's intro, prompt and result go to DIR
# full size too. VARMOTIS_MATRIX_PROGRAM=TREE tries TREE's build instead of this one's.
set -u

cd "$(dirname "$0")/.." || exit 1
repo=$(pwd)
here="$repo/scripts/terminal-matrix"
self="$repo/scripts/terminal-matrix.sh"
# Debian's Python, with Debian's PIL, NumPy and pyte.
py=/usr/bin/python3
# shellcheck source=scripts/terminal-matrix/terminals.sh
. "$here/terminals.sh"

# The matrix's settings; a terminal's run (--drive) takes them from the environment.
settings=${settings:-readme} cols=${cols:-80} rows=${rows:-25} payload=${payload:-run}
replay=${replay-} label=${label-} models=${models-} jobs=4 first=90
# The program tried: this tree's build, or VARMOTIS_MATRIX_PROGRAM's (a tree with
# build/varmotis and vegaf.com).
program=${VARMOTIS_MATRIX_PROGRAM:-$repo}

# --- the script each terminal runs -----------------------------------------------------

# Writes $inner: what the terminal shows, and what it gave its program.
write_inner() {
  # The bytes replayed: the terminal's own recording, if the replay has one.
  bytes=$replay
  [ ! -d "$replay/$name" ] || bytes="$replay/$name"
  truecolor=""
  # xterm takes COLORTERM out of what it runs, though it shows 24-bit colour; GNU screen
  # gets the outer terminal's. The README sets it for xterm.
  if [ "$settings" = readme ]; then
    case $name in xterm | screen | xterm-latin1) truecolor=1 ;; esac
  fi
  cat >"$inner" <<EOF
#!/bin/sh
d='$dir'
env | LC_ALL=C sort >"\$d/environment"
tty >"\$d/tty"
[ -z "$truecolor" ] || export COLORTERM=truecolor
echo "TERM=\${TERM-} COLORTERM=\${COLORTERM-}" >"\$d/env"
# The size, until the driver has made it right.
n=0
while [ ! -e "\$d/go" ] && [ \$n -lt 200 ]; do
  stty size >"\$d/size.new" 2>/dev/null && mv "\$d/size.new" "\$d/size.live"
  sleep 0.1
  n=\$((n + 1))
done
stty size >"\$d/size"
# The calibration: a checkerboard of red and green spaces over every cell.
stty -echo
set -- \$(stty size)
awk -v rows="\$1" -v cols="\$2" 'BEGIN {
  printf "\033[?25l"
  for (y = 1; y <= rows; y++) {
    printf "\033[%d;1H", y
    for (x = 1; x <= cols; x++) printf "\033[%dm ", (x + y) % 2 ? 42 : 41
  }
  printf "\033[0m"
}'
touch "\$d/calib.shown"
n=0
while [ ! -e "\$d/calib.done" ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
# The second: each letter alone.
cat "\$d/glyphs.bin"
touch "\$d/glyphs.shown"
n=0
while [ ! -e "\$d/glyphs.done" ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
printf '\033[0m\033[H\033[2J\033[?25h'
stty echo
touch "\$d/cleared"
n=0
while [ ! -e "\$d/start" ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
EOF
  case $payload in
    run)
      cat >>"$inner" <<EOF
cd '$program' || exit 1
./build/varmotis
echo \$? >"\$d/status"
# The shell's screen after the program: its tab stops and colours as before.
printf 'after o:\t1\t2\t3\n'
sleep 4
EOF
      ;;
    ask)
      # Each question alone, the cursor report after it as the fence; raw, so that the
      # answers are read as they come.
      questions=${VARMOTIS_MATRIX_QUESTIONS:-"'\\033[>q' '\\033[>c' '\\033[c' '\\033]12;?\\007'
        '\\033]12;#00ff00\\007\\033]12;?\\007' '\\033]112\\007\\033]12;?\\007' '\\033[>0q\\033[>0c'"}
      cat >>"$inner" <<EOF
stty raw -echo min 0 time 15
for q in $questions; do
  printf "\$q\033[6n" >/dev/tty
  cat
  printf '\n'
done </dev/tty >"\$d/answers.raw"
stty sane
touch "\$d/asked"
sleep 6
EOF
      ;;
    replay)
      cat >>"$inner" <<EOF
stty -echo -icanon
for f in '$bytes'/[0-9][0-9]-*.bin; do
  s=\$(basename "\$f" .bin)
  cat "\$f"
  [ "\${s#*-}" != after ] || printf 'after o:\t1\t2\t3\n'
  touch "\$d/shown-\$s"
  n=0
  while [ ! -e "\$d/next-\$s" ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
done
stty sane
touch "\$d/replayed"
sleep 4
EOF
      ;;
  esac
}

# --- one terminal's run ---------------------------------------------------------------

# The terminal's largest visible top-level window, if it has one yet.
main_window() {
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  best="" best_area=0
  for w in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    [ "$(printf '0x%x' "$w")" != "$root" ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ "${WIDTH:-0}" -lt 1600 ] || continue
    area=$((WIDTH * HEIGHT))
    [ "$area" -le "$best_area" ] || { best=$w best_area=$area; }
  done
  echo "$best"
}

# Resizes the window until the terminal has the size asked for, for terminals that
# cannot be told their size in cells (or do not keep it).
fit_size() {
  i=0
  while [ $i -lt 8 ]; do
    read -r now_rows now_cols <"$dir/size.live" || return 1
    [ "$now_rows $now_cols" != "$rows $cols" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$window")"
    cw=$((WIDTH / now_cols)) ch=$((HEIGHT / now_rows))
    xdotool windowsize "$window" $((WIDTH + (cols - now_cols) * cw)) $((HEIGHT + (rows - now_rows) * ch))
    sleep 1
    i=$((i + 1))
  done
  return 1
}

wait_for() { # FILE TENTHS
  n=0
  while [ ! -e "$1" ]; do
    n=$((n + 1))
    [ $n -le "$2" ] || return 1
    sleep 0.1
  done
}

grab() {
  xwd -silent -id "$window"
}

# Until the picture has changed from FROM (when given) and then stays still for a
# second: OUT gets it.
settle() { # OUT [FROM]
  if [ -n "${2-}" ]; then
    $py "$here/cells.py" settle "$1" --changed-from "$2" -- xwd -silent -id "$window"
  else
    $py "$here/cells.py" settle "$1" -- xwd -silent -id "$window"
  fi
}

send_keys() { # key NAME | type TEXT
  if [ "$1" = key ]; then
    xdotool key "$2"
  else
    xdotool type --delay 120 "$2"
  fi
}

# Small copies for the repository.
keep() { # STAGE
  [ "$cols"x"$rows" = 80x25 ] && [ -z "$label" ] && [ "$payload" = run ] || return 0
  $py "$here/cells.py" small "$dir/$1.png" "$small/$name-${1#*-}.png"
  if [ -n "${VARMOTIS_MATRIX_SHOTS-}" ] && [ "$name" = xterm ] && [ "${1#*-}" != after ]; then
    cp "$dir/$1.png" "$VARMOTIS_MATRIX_SHOTS/${1#*-}.png"
  fi
}

# The program's screens, as the choreography has them.
follow_choreography() {
  number=0 last="$dir/blank.png" settled=""
  while read -r verb arg; do
    case $verb in
      '' | '#'*) continue ;;
      wait)
        settled="$dir/wait-$arg.png"
        case $arg in
          typed) settle "$settled" ;;
          exit)
            wait_for "$dir/status" 100 || true
            settle "$settled" "$last"
            ;;
          *) settle "$settled" "$last" ;;
        esac
        last=$settled
        ;;
      key | type)
        # A bell may have raised a notice of the terminal's own (Konsole): the keys go
        # back to the terminal's window.
        xdotool windowfocus "$window" 2>/dev/null
        send_keys "$verb" "$arg"
        settled=""
        ;;
      shot)
        stage=$(printf '%02d-%s' "$number" "$arg")
        if [ -n "$settled" ]; then cp "$settled" "$dir/$stage.png"; else grab_to "$dir/$stage.png"; fi
        keep "$stage"
        number=$((number + 1))
        ;;
    esac
  done <"$here/choreography"
}

grab_to() {
  $py "$here/cells.py" shot "$1" -- xwd -silent -id "$window"
}

follow_replay() {
  for f in "$bytes"/[0-9][0-9]-*.bin; do
    stage=$(basename "$f" .bin)
    wait_for "$dir/shown-$stage" 300 || return
    settle "$dir/$stage.png"
    touch "$dir/next-$stage"
  done
}

# Runs in a process group of its own under a time-out: prints its outcome into
# $dir/outcome.
drive() { # NAME DIR DISPLAY
  name=$1 dir=$2 display=$3
  home="$dir/home"
  rm -rf "$dir"
  mkdir -p "$home"
  chmod 700 "$home"
  inner="$dir/inner.sh"
  cp "$models/glyphs.bin" "$dir/glyphs.bin"
  write_inner
  configure "$name"

  if [ -e "/tmp/.X11-unix/X$display" ]; then
    echo "display :$display is taken" >"$dir/outcome"
    return
  fi
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  n=0
  until [ -e "/tmp/.X11-unix/X$display" ]; do
    n=$((n + 1))
    [ $n -lt 100 ] || { echo "Xvfb did not start" >"$dir/outcome"; return; }
    sleep 0.1
  done
  export DISPLAY=":$display" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" "$home/screens"
  chmod 700 "$XDG_RUNTIME_DIR" "$home/screens"

  xdotool mousemove 1590 990
  if needs_window_manager "$name"; then
    openbox >"$dir/openbox.log" 2>&1 &
    sleep 1
  fi
  # The terminal starts in the environment of a fresh login, as a new user's would.
  bus=""
  ! needs_dbus "$name" || bus="dbus-run-session --"
  # shellcheck disable=SC2086  # the bus's command, or none
  env -i PATH="/usr/local/bin:/usr/bin:/bin" HOME="$home" USER="$(id -un)" LOGNAME="$(id -un)" \
    SHELL=/bin/sh LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" SCREENDIR="$home/screens" VARMOTIS_MATRIX_TAG="$VARMOTIS_MATRIX_TAG" \
    $bus sh "$self" --start "$name" "$dir" "$settings" "$cols" "$rows" >"$dir/terminal.log" 2>&1 &

  if ! wait_for "$dir/size.live" 300; then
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
  if [ "$name" = foot ]; then
    xdotool mousemove --window "$window" 1395 895 2>/dev/null
  else
    xdotool mousemove --window "$window" 40 40 2>/dev/null
  fi
  xdotool windowfocus "$window" 2>/dev/null
  # terminology opens with its scale chooser the first time; Enter takes the default
  # and closes it.
  if [ "$name" = terminology ]; then
    xdotool key Return
    sleep 1
  fi
  if needs_window_manager "$name"; then
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool click 1
  fi
  fit_size || true
  touch "$dir/go"
  wait_for "$dir/calib.shown" 100 || { echo "no calibration" >"$dir/outcome"; return; }
  settle "$dir/calib.png"
  touch "$dir/calib.done"
  wait_for "$dir/glyphs.shown" 100
  settle "$dir/glyphs.png" "$dir/calib.png"
  touch "$dir/glyphs.done"
  wait_for "$dir/cleared" 100
  settle "$dir/blank.png"
  touch "$dir/start"
  case $payload in
    run) follow_choreography ;;
    ask) wait_for "$dir/asked" 200 ;;
    replay) follow_replay ;;
  esac
  if [ "$payload" = ask ]; then
    grab_to "$dir/asked.png"
  fi

  env=$(cat "$dir/env")
  read -r r c <"$dir/size"
  case $payload in
    run)
      status=$(cat "$dir/status" 2>/dev/null || echo "none")
      echo "exit $status, ${c}x$r, $env" >"$dir/outcome"
      ;;
    *) echo "${c}x$r, $env" >"$dir/outcome" ;;
  esac
}

# xterm.js in Chromium (scripts/browser/): the browser check follows the same
# choreography and calibration itself.
drive_browser() { # NAME DIR
  name=$1 dir=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  result=$(NODE_MODULES="$repo/build-browser/node_modules" \
    node "$repo/scripts/browser/check.mjs" "${name#xterm.js-}" "$dir" "$program" "$cols" "$rows" \
      "$models/glyphs.bin" 2>"$dir/check.log")
  for f in "$dir"/[0-9][0-9]-*.png; do
    [ -e "$f" ] && keep "$(basename "$f" .png)"
  done
  echo "${result:-no result: see $dir/check.log}" >"$dir/outcome"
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

# One terminal, under a time-out, then what is left of it ended.
run_one() { # NAME DISPLAY
  dir="$set_dir/$1"
  tag="varmotis-matrix-$$-$1-$2"
  VARMOTIS_MATRIX_TAG=$tag timeout -k 5 180 sh "$self" --drive "$1" "$dir" "$2" 2>"$dir.stderr"
  end_tagged "$tag"
  outcome=$(cat "$dir/outcome" 2>/dev/null || echo "timed out")
  echo "$1 ($(version_of "$1")): $outcome"
}

# --- the comparison -------------------------------------------------------------------

# The expected screens ($models): those record.py wrote beside the bytes replayed, or the
# program's own on a pseudo-terminal at this size; and from them the letters' calibration.
expected_screens() {
  case $payload in
    replay) models=$replay && [ ! -d "$replay/xterm" ] || models="$replay/xterm" ;;
    ask) models="$run/none" && mkdir -p "$models" ;;
    run)
      models="$run/expected-${cols}x$rows"
      [ -s "$models/00-intro.json" ] ||
        $py "$here/record.py" "$models" "$cols" "$rows" --env TERM=xterm-256color \
          --env COLORTERM=truecolor -- "$program/build/varmotis" >"$run/expected-${cols}x$rows.log" 2>&1
      ;;
  esac
  [ -e "$models/glyphs.bin" ] || $py "$here/cells.py" glyph-screen "$models" "$models/glyphs.bin"
}

# Each terminal against the reference; the reference against the screen expected.
compare_all() {
  for name in $chosen; do
    dir="$set_dir/$name"
    [ -s "$dir/calib.png" ] || [ -d "$dir" ] || continue
    $py "$here/cells.py" compare "$dir" "$set_ref/xterm" "$models" >"$dir/cells.txt" 2>&1
    echo "== $name"
    sed 's/^/   /' "$dir/cells.txt"
  done
}

# --- the matrix -----------------------------------------------------------------------

case ${1-} in
  --list)
    echo "$terminals" | tr '\n' ' '
    echo
    exit 0
    ;;
  --table)
    shift
    $py "$here/table.py" "$@"
    exit
    ;;
  --compare) # RUN: eight at a time
    # shellcheck disable=SC2016  # expanded by the sh that xargs starts
    for set in "$2"/*/; do
      [ -s "$set/models" ] || continue
      size=$(basename "$set" | sed 's/^[a-z]*-//')
      for dir in "$set"/*/; do
        [ -s "$dir/calib.png" ] && printf '%s\n' "$dir" "$2/readme-$size/xterm" "$(cat "$set/models")"
      done
    done | xargs -d '\n' -n 3 -P 8 sh -c '"$0" "$1" compare "$2" "$3" "$4" >"$2/cells.txt" 2>&1' \
      "$py" "$here/cells.py"
    exit
    ;;
  --record) # ASKED OUT [--without-override] [--size CxR]
    asked=$2 out=$3
    shift 3
    strip=""
    while [ $# -gt 0 ]; do
      case $1 in
        --without-override) strip=$1 ;;
        --size) cols=${2%x*} rows=${2#*x} && shift ;;
      esac
      shift
    done
    for d in "$asked"/*/; do
      name=$(basename "$d")
      [ -s "$d/answers.raw" ] || continue
      mkdir -p "$out/$name"
      $py "$here/answers.py" for-record "$d" "$out/$name/answers" "$out/$name/environment"
      # shellcheck disable=SC2086  # the option, or none
      echo "$name: $($py "$here/record.py" "$out/$name" "$cols" "$rows" --answers "$out/$name/answers" \
        --env-file "$out/$name/environment" $strip -- "$program/build/varmotis")"
    done
    exit
    ;;
  --start) # NAME DIR SETTINGS COLS ROWS, inside a D-Bus session
    name=$2 dir=$3 settings=$4 cols=$5 rows=$6
    home="$dir/home" inner="$dir/inner.sh"
    start_terminal "$name"
    exit
    ;;
  --drive) # NAME DIR DISPLAY, the matrix's settings in the environment
    small="$repo/docs/terminals"
    [ "$settings" = readme ] || small="$small/default"
    case $2 in
      xterm.js-*) drive_browser "$2" "$3" ;;
      *) drive "$2" "$3" "$4" ;;
    esac
    exit 0
    ;;
esac

names=""
while [ $# -gt 0 ]; do
  case $1 in
    --settings) settings=$2 && shift ;;
    --size) cols=${2%x*} rows=${2#*x} && shift ;;
    --jobs) jobs=$2 && shift ;;
    --first-display) first=$2 && shift ;;
    --ask) payload=ask ;;
    --replay) payload=replay replay=$(cd "$2" && pwd) && shift ;;
    --label) label=$2 && shift ;;
    -*) echo "$0: unknown option $1" >&2 && exit 2 ;;
    *) names="$names $1" ;;
  esac
  shift
done
[ "$jobs" -ge 1 ] && [ "$jobs" -le 10 ] || jobs=4
if [ "$first" -lt 90 ] || [ $((first + jobs)) -gt 100 ]; then
  echo "$0: displays :90 to :99 only" >&2
  exit 2
fi
chosen=${names:-$terminals}

# xvfb: the X displays; fonts-dejavu-core: a monospaced font with the Arabic
# presentation forms; xdotool: keys and window sizes; x11-apps: xwd, which grabs a
# window; x11-utils: xwininfo; python3-pil, python3-numpy: the pictures and the cell
# comparison; python3-pyte: the expected screens; dbus, dbus-x11: a session bus for the
# terminals that need one; libgl1-mesa-dri: software OpenGL for kitty and alacritty;
# openbox: a window manager for terminology; weston: foot's compositor; libfribidi0: the
# BiDi layout repaint.py places QTerminal's cells for; chromium: the browser check, whose
# packages (xterm.js, node-pty, puppeteer-core: scripts/browser/package.json) npm
# installs into build-browser/.
packages="xvfb fonts-dejavu-core xdotool x11-apps x11-utils python3-pil python3-numpy
python3-pyte libfribidi0 dbus dbus-x11 libgl1-mesa-dri openbox xterm gnome-terminal xfce4-terminal sakura
lxterminal konsole kitty alacritty mlterm rxvt-unicode stterm qterminal terminology foot weston
tmux screen chromium"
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
set_dir="$run/$settings-${cols}x$rows${label:+-$label}"
set_ref="$run/readme-${cols}x$rows${label:+-$label}"
mkdir -p "$set_dir" "$set_ref" "$repo/docs/terminals/default"
echo "run directory: $run"

for name in $chosen; do
  case " $(echo "$terminals" | tr '\n' ' ') " in
    *" $name "*) ;;
    *) echo "$name: unknown terminal (--list shows them)" && exit 2 ;;
  esac
done

expected_screens
echo "$models" >"$set_dir/models"
export settings cols rows payload replay label models

# The reference first, alone.
if [ "$settings" = readme ] && echo "$chosen" | grep -qw xterm || [ ! -s "$set_ref/xterm/outcome" ]; then
  (settings=readme set_dir=$set_ref run_one xterm "$first")
fi
chosen=$(for name in $chosen; do
  [ "$settings $name" = "readme xterm" ] || echo "$name"
done)

# The others, $jobs at a time, each queue on a display of its own.
slot=0
while [ $slot -lt "$jobs" ]; do
  queue=$(echo "$chosen" | awk -v n="$jobs" -v k="$slot" 'NR % n == k')
  (for name in $queue; do run_one "$name" $((first + slot)); done) &
  slot=$((slot + 1))
done
wait

if [ "$payload" != ask ]; then
  [ "$settings" != readme ] || chosen="xterm $chosen"
  compare_all
fi
