#!/bin/sh
# Sets up everything and runs the whole test suite: a normal build and one under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu

cd "$(dirname "$0")/.."
sh scripts/setup.sh --tests

jobs=$(nproc 2>/dev/null || echo 2)
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARMOTIS_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
sh scripts/fuzz.sh
sh scripts/bench.sh --smoke
