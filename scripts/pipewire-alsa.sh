# Sourced by the test and benchmark scripts: where PipeWire is installed, unpacks its ALSA
# plugin (pipewire-alsa, which conflicts with the pulseaudio package and so is never installed
# here) into build-pipewire-alsa/ once, and points VARMOTIS_PIPEWIRE_ALSA at it, so that
# PipeWire is tried by both of its paths. Where the package cannot be fetched, nothing is set:
# the tests of that path then skip saying so.
unpack_pipewire_alsa() {
  [ -z "${VARMOTIS_PIPEWIRE_ALSA:-}" ] || return 0
  command -v pipewire >/dev/null 2>&1 || return 0
  dir=$(pwd)/build-pipewire-alsa
  if [ ! -d "$dir/usr" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get download -qq pipewire-alsa >/dev/null 2>&1 &&
      dpkg-deb -x pipewire-alsa_*.deb . && rm -f pipewire-alsa_*.deb) || {
      echo "pipewire-alsa could not be fetched: PipeWire's ALSA path is not tried" >&2
      rm -rf "$dir"
      return 0
    }
  fi
  VARMOTIS_PIPEWIRE_ALSA=$dir
  export VARMOTIS_PIPEWIRE_ALSA
}
