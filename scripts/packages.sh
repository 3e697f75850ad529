# Sourced by the set-up scripts: install_missing PACKAGE... installs, with apt-get,
# those of the Debian packages that are not installed yet (through sudo when not root;
# without either it says what it needs and ends with status 1).
install_missing() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$0: needs root or sudo to install these Debian packages:$missing" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing:$missing"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}
