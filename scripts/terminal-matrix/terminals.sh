# shellcheck shell=sh disable=SC2034,SC2154  # sourced: its variables are the script's
# Sourced by terminal-matrix.sh: what each terminal is, its package, its settings and how
# it is started. Reads $settings (default: each terminal as shipped, in a fresh HOME;
# readme: as the README's terminal table sets it), $cols and $rows (the window's size in
# cells), $home (the run's HOME) and $inner (the script the terminal runs).

terminals="xterm gnome-terminal xfce4-terminal sakura lxterminal konsole kitty alacritty
mlterm urxvt st qterminal terminology foot tmux tmux-vte screen screen-vte xterm-latin1
xterm.js-canvas xterm.js-webgl xterm.js-dom"

package_of() {
  case $1 in
    urxvt) echo rxvt-unicode ;;
    st) echo stterm ;;
    foot) echo "foot weston" ;;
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
    [ "$p" != weston ] || continue
    v="$v $p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo '?')"
  done
  case $1 in
    gnome-terminal | xfce4-terminal | sakura | lxterminal | tmux-vte | screen-vte)
      v="$v (VTE $(dpkg-query -W -f='${Version}' libvte-2.91-0 2>/dev/null || echo '?'))"
      ;;
  esac
  echo "${v# }"
}

# GNOME Terminal's window belongs to a server started over the session bus, and its
# profile lives in dconf, on that bus too. The others need none; xfce4-terminal not with
# --disable-server.
needs_dbus() {
  case $1 in
    gnome-terminal | tmux-vte | screen-vte) return 0 ;;
    *) return 1 ;;
  esac
}

# EFL draws nothing until a window manager has managed its window.
needs_window_manager() {
  [ "$1" = terminology ]
}

# One line of a configuration file, only with the README's settings.
readme() {
  [ "$settings" != readme ] || echo "$1"
}

# Writes the terminal's own settings under $home. At default settings only the
# window's size (where no command-line option gives it) and the terminal's first-run
# questions are set.
configure() {
  case $1 in
    kitty)
      mkdir -p "$home/.config/kitty"
      cat >"$home/.config/kitty/kitty.conf" <<EOF
remember_window_size no
initial_window_width ${cols}c
initial_window_height ${rows}c
placement_strategy top-left
update_check_interval 0
$(readme "font_family DejaVu Sans Mono")
$(readme "font_size 12")
$(readme "window_padding_width 0")
$(readme "cursor_blink_interval 0")
EOF
      ;;
    alacritty)
      mkdir -p "$home/.config/alacritty"
      cat >"$home/.config/alacritty/alacritty.yml" <<EOF
window:
  dimensions:
    columns: $cols
    lines: $rows
EOF
      [ "$settings" != readme ] || cat >>"$home/.config/alacritty/alacritty.yml" <<'EOF'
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
[General]
Name=Matrix
Parent=FALLBACK/
TerminalColumns=$cols
TerminalRows=$rows
ShowTerminalSizeHint=false

$(readme "[Appearance]")
$(readme "Font=DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0")
EOF
      cat >"$home/.config/konsolerc" <<'EOF'
[Desktop Entry]
DefaultProfile=Matrix.profile
EOF
      [ "$settings" != readme ] || cat >>"$home/.config/konsolerc" <<'EOF'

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
geometry = ${cols}x${rows}
$(readme "termtype = xterm-256color")
$(readme "fontsize = 16")
$(readme "type = xft")
$(readme "use_anti_alias = true")
$(readme "scrollbar_mode = none")
EOF
      [ "$settings" != readme ] || cat >"$home/.mlterm/aafont" <<'EOF'
DEFAULT = DejaVu Sans Mono
ISO10646_UCS4_1 = DejaVu Sans Mono
EOF
      ;;
    qterminal)
      mkdir -p "$home/.config/qterminal.org"
      cat >"$home/.config/qterminal.org/qterminal.ini" <<EOF
[General]
AskOnExit=false
SaveSizeOnExit=false
SavePosOnExit=false
$(readme "enabledBidiSupport=false")
$(readme "fontFamily=DejaVu Sans Mono")
$(readme "fontSize=12")
$(readme "MenuVisible=false")
$(readme "HideTabBarWithOneTab=true")
$(readme "showTerminalSizeHint=false")
EOF
      ;;
    lxterminal)
      [ "$settings" = readme ] || return 0
      mkdir -p "$home/.config/lxterminal"
      cat >"$home/.config/lxterminal/lxterminal.conf" <<'EOF'
[general]
fontname=DejaVu Sans Mono 12
hidemenubar=true
hidescrollbar=true
EOF
      ;;
    sakura)
      [ "$settings" = readme ] || return 0
      mkdir -p "$home/.config/sakura"
      cat >"$home/.config/sakura/sakura.conf" <<'EOF'
[sakura]
font=DejaVu Sans Mono 12
show_tab_bar=multiple
scrollbar=false
EOF
      ;;
    foot)
      mkdir -p "$home/.config/foot"
      echo "initial-window-size-chars=${cols}x$rows" >"$home/.config/foot/foot.ini"
      ;;
    tmux | tmux-vte)
      cat >"$home/tmux.conf" <<EOF
set -g status off
EOF
      ;;
    screen | screen-vte)
      cat >"$home/screenrc" <<EOF
startup_message off
$(readme "altscreen on")
EOF
      ;;
  esac
}

# The command line of the terminal, running "sh $inner"; runs in the foreground of the
# terminal's own run.
start_terminal() {
  g="${cols}x${rows}"
  x_opts="-geometry $g+0+0"
  if [ "$settings" = readme ]; then
    x_opts="-u8 -fa 'DejaVu Sans Mono' -fs 12 $x_opts -tn xterm-256color"
    x_opts="$x_opts -xrm 'XTerm*allowTitleOps: false' -xrm 'XTerm*cursorBlink: false'"
  fi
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
      gnome_profile
      gnome-terminal --wait --geometry="$g+0+0" -- sh "$inner"
      ;;
    tmux-vte)
      gnome_profile
      gnome-terminal --wait --geometry="$g+0+0" -- \
        tmux -S "$home/tmux.sock" -f "$home/tmux.conf" new-session sh "$inner"
      ;;
    screen-vte)
      gnome_profile
      gnome-terminal --wait --geometry="$g+0+0" -- screen -c "$home/screenrc" sh "$inner"
      ;;
    xfce4-terminal)
      if [ "$settings" = readme ]; then
        xfce4-terminal --disable-server --geometry="$g+0+0" --font='DejaVu Sans Mono 12' \
          --hide-menubar --hide-scrollbar -x sh "$inner"
      else
        xfce4-terminal --disable-server --geometry="$g+0+0" -x sh "$inner"
      fi
      ;;
    sakura) sakura -c "$cols" -r "$rows" -x "sh $inner" ;;
    lxterminal) lxterminal --no-remote --geometry="$g" -e "sh $inner" ;;
    konsole)
      if [ "$settings" = readme ]; then
        konsole --separate --hide-menubar --hide-tabbar --profile Matrix -e sh "$inner"
      else
        konsole --separate --profile Matrix -e sh "$inner"
      fi
      ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty sh "$inner" ;;
    alacritty) LIBGL_ALWAYS_SOFTWARE=1 alacritty -e sh "$inner" ;;
    mlterm) mlterm -e sh "$inner" ;;
    urxvt)
      if [ "$settings" = readme ]; then
        urxvt -geometry "$g+0+0" -fn 'xft:DejaVu Sans Mono:size=12' -e sh "$inner"
      else
        urxvt -geometry "$g+0+0" -e sh "$inner"
      fi
      ;;
    st)
      if [ "$settings" = readme ]; then
        stterm -g "$g+0+0" -f 'DejaVu Sans Mono:size=12' -e sh "$inner"
      else
        stterm -g "$g+0+0" -e sh "$inner"
      fi
      ;;
    qterminal) qterminal -e "sh $inner" ;;
    terminology)
      if [ "$settings" = readme ]; then
        terminology -g "$g" -f 'DejaVu Sans Mono/12' -e sh "$inner"
      else
        terminology -g "$g" -e sh "$inner"
      fi
      ;;
    foot) start_foot ;;
  esac
}

# GNOME Terminal takes its font from its profile, in dconf on the session bus.
gnome_profile() {
  [ "$settings" = readme ] || return 0
  profile="org.gnome.Terminal.Legacy.Profile:/org/gnome/terminal/legacy/profiles:/:b1dcc9dd-5262-4d8d-a863-c897e6d979b9/"
  gsettings set "$profile" use-system-font false 2>/dev/null || true
  gsettings set "$profile" font 'DejaVu Sans Mono 12' 2>/dev/null || true
  gsettings set "$profile" cursor-blink-mode off 2>/dev/null || true
}

# foot is a Wayland terminal: it runs in weston, whose output is a window on the X
# display (weston's headless output has no seat, and foot wants one). weston draws the
# pointer into its output: the driver leaves it in the output's corner, off foot's window.
start_foot() {
  weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
    --socket=varmotis-foot --width=1400 --height=900 >"$dir/weston.log" 2>&1 &
  n=0
  until [ -e "$XDG_RUNTIME_DIR/varmotis-foot" ] || [ $n -ge 100 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  WAYLAND_DISPLAY=varmotis-foot foot sh "$inner"
}
