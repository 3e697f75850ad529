#!/bin/sh
# Installs what VARMOTIS needs on Debian or Ubuntu (only the packages that are
# missing, through sudo when not root) and builds it with CMake into build/.
#   sh scripts/setup.sh          the program
#   sh scripts/setup.sh --tests  the program, its tests and benchmarks
set -eu

cd "$(dirname "$0")/.."

# g++, cmake, make, pkg-config: the build. libasound2-dev: the speaker's sound
# output (ALSA). libpulse-dev: the speaker's stream where ALSA plays to PulseAudio or
# PipeWire's pulse server. libncurses-dev: the terminal's capabilities (terminfo).
packages="g++ cmake make pkg-config libasound2-dev libpulse-dev libncurses-dev"
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  # libgtest-dev: unit tests; libvterm-dev: the terminal emulator that reads the
  # screens in tests; clang, libclang-rt-dev: libFuzzer and its sanitizer runtimes;
  # libbenchmark-dev (and libncurses-dev, above): benchmarks. ncurses-term, kitty-terminfo: the
  # terminfo entries the painter is tested under. pulseaudio, pulseaudio-utils: the
  # sound server that a test and a benchmark start to hear the speaker.
  packages="$packages libgtest-dev libvterm-dev clang libclang-rt-dev libbenchmark-dev ncurses-term kitty-terminfo pulseaudio pulseaudio-utils"
  # libicu-dev: the Unicode character database the joining tests check Persian forms against.
  packages="$packages libicu-dev"
  tests=ON
fi

. scripts/packages.sh
# shellcheck disable=SC2086  # one word per package
install_missing $packages

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOTIS_TESTS=$tests >/dev/null
cmake --build build -j "$jobs"
