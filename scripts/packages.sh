# Sourced by the set-up scripts: install_missing PACKAGE... installs, with apt-get, those of
# the Debian packages that are not installed yet: as root, or through sudo where this user may
# use it. Where it cannot install (not root, and no sudo, or sudo that will not let this user
# in, or that wants a password with no terminal to ask on), it says so in one line, naming the
# command that was run ($VARMOTIS_COMMAND, set by a script that calls another, or this one)
# and each package it needs, and ends with status 1.
install_missing() {
  missing=""
  for p in "$@"; do
    case "$missing " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    why=""
    if ! command -v sudo >/dev/null 2>&1; then
      why="not root, and sudo is not installed"
    elif ! sudo -n true 2>/dev/null; then
      # sudo would ask for a password. Debian's and Ubuntu's sudoers let the groups sudo and
      # admin in (wheel elsewhere): anyone else would be asked, and then refused.
      member=""
      for g in $(id -Gn); do case "$g" in sudo | admin | wheel) member=$g ;; esac; done
      if [ -z "$member" ]; then
        why="not root, and $(id -un) is not in the group sudo, which may use sudo"
      elif ! (: </dev/tty) 2>/dev/null; then
        why="sudo wants a password, and there is no terminal to ask for it on"
      fi
    fi
    if [ -n "$why" ]; then
      echo "${VARMOTIS_COMMAND:-$0}: cannot install the Debian packages it needs ($why):$missing" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing:$missing"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}
