#!/bin/sh
# Sets up everything and runs the whole test suite: a normal build, one with clang and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the check for library functions
# that only tests use, the fuzzers briefly and a smoke run of the benchmarks. Ends with one
# line: "tests: N passed, N failed".
set -eu

cd "$(dirname "$0")/.."
sh scripts/setup.sh --tests

jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
status=$(mktemp)
trap 'rm -f "$log" "$status"' EXIT
failed=0

# Runs ctest in build dir $1, keeping its summary; a failure is counted, not fatal,
# so that every suite reports.
suite() {
  { ctest --test-dir "$1" --output-on-failure -j "$jobs" && echo 0 >"$status" ||
      echo $? >"$status"; } | tee -a "$log"
  [ "$(cat "$status")" = 0 ] || failed=1
}

echo "== tests"
suite build

echo "== tests built with clang"
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOTIS_TESTS=ON >/dev/null
cmake --build build-clang -j "$jobs"
suite build-clang

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARMOTIS_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
LSAN_OPTIONS=suppressions=$(pwd)/tests/sanitizer/lsan.supp  # third-party leaks, with reasons
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
suite build-sanitize

echo "== functions of the libraries that only tests use"
sh scripts/unused-functions.sh || failed=1
sh scripts/unused-functions.sh --probe || failed=1

sh scripts/fuzz.sh
sh scripts/bench.sh --smoke

# ctest's own summaries, added up: "N% tests passed, F tests failed out of T".
awk '/tests passed, .* tests failed out of/ { failed += $4; total += $NF }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"
exit "$failed"
