#!/bin/sh
# Sets up everything and runs the whole test suite: a normal build, one with clang and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the check for library functions
# that only tests use, the fuzzers briefly and a smoke run of the benchmarks. Run as root, the
# tests that need another user run once more as the user nobody. Each test still skipped says
# why in one line; the last line counts what ran: "tests: N passed, N failed, N skipped".
set -eu

cd "$(dirname "$0")/.."
sh scripts/setup.sh --tests

jobs=$(nproc 2>/dev/null || echo 2)
# Everything's temporary files stay in the build tree.
TMPDIR=$(pwd)/build/test-tmp
export TMPDIR
mkdir -p "$TMPDIR"
# PipeWire's own ALSA plugin, where the benchmarks have unpacked it: the PipeWire tests' second
# path (the tests of PipeWire run where it is installed; the set-up does not install it).
if [ -z "${VARMOTIS_PIPEWIRE_ALSA:-}" ] && [ -d build-bench/pipewire-alsa ]; then
  VARMOTIS_PIPEWIRE_ALSA=$(pwd)/build-bench/pipewire-alsa
  export VARMOTIS_PIPEWIRE_ALSA
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/results"
failed=0

# Runs ctest in build dir $1 and notes each test's result in $work/results, one line a test:
# "passed|failed|skipped <TAB> build dir <TAB> name <TAB> why skipped". A failure is counted,
# not fatal, so that every suite reports.
suite() {
  status=0
  ctest --test-dir "$1" --output-on-failure -j "$jobs" || status=$?
  [ "$status" = 0 ] || failed=1
  # ctest's own log holds each test's output: gtest's reason follows its "Skipped" line.
  awk -v dir="$1" '
    function done(result) {
      if (name != "") printf "%s\t%s\t%s\t%s\n", result, dir, name, reason
      name = ""
    }
    /^[0-9]+\/[0-9]+ Test: / {
      name = $0; reason = ""
      sub(/^[0-9]+\/[0-9]+ Test: /, "", name); sub(/  # GetParam\(\) = .*/, "", name)
    }
    grab { if ($0 != "" && $0 !~ /^\[/) reason = $0; grab = 0 }
    /: Skipped$/ { grab = 1 }
    /^Test Passed\./ { done("passed") }
    /^Test Failed\./ { done("failed") }
    # A pass for a reason: a required expression found (passed) or gtest'"'"'s skip (skipped).
    reasoned { done($0 ~ /^Skip regular expression found/ ? "skipped" : "passed"); reasoned = 0 }
    /^Test Pass Reason:/ { reasoned = 1 }
    /^Test (Not Run|Disabled)/ { done("skipped") }
  ' "$1/Testing/Temporary/LastTest.log" >>"$work/results"
  if [ "$status" != 0 ] && ! grep -q "^failed	$1	" "$work/results"; then
    printf 'failed\t%s\tctest\tctest ended with status %s\n' "$1" "$status" >>"$work/results"
  fi
}

# Runs a command as nobody, TMPDIR its own directory. Where nobody cannot reach this tree (a
# clone under /root, which is 0700), the command runs in a mount namespace of its own in which
# an empty directory covers the first directory on the way that nobody cannot enter, and the
# tree is bound back in its place: nothing changes outside that namespace.
as_nobody() {
  set -- setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env TMPDIR="$home" "$@"
  [ -n "$blocked" ] || { "$@"; return; }
  aside=/mnt
  case "$tree/" in /mnt/*) aside=/media ;; esac
  unshare --mount --propagation private sh -c '
    tree=$1 blocked=$2 aside=$3
    shift 3
    mount -t tmpfs -o mode=755 aside "$aside" && mkdir "$aside/tree" &&
      mount --bind "$tree" "$aside/tree" && mount -t tmpfs -o mode=755 cover "$blocked" &&
      mkdir -p "$tree" && mount --bind "$aside/tree" "$tree" && exec "$@"' \
    sh "$tree" "$blocked" "$aside" "$@"
}

# As root, the tests skipped for needing another user run again as nobody, once each.
unprivileged() {
  [ "$(id -u)" -eq 0 ] || return 0
  grep "^skipped	.*	needs a user other than root" "$work/results" >"$work/rootonly" || return 0
  echo "== the tests that need a user other than root, as nobody"
  tree=$(pwd)
  home="$TMPDIR/nobody"
  mkdir -p "$home"
  chown nobody "$home"
  # The first directory on the way to the tree that nobody cannot enter, if any.
  blocked=""
  path=""
  rest=${tree#/}
  while [ -n "$rest" ]; do
    path="$path/${rest%%/*}"
    case "$rest" in */*) rest=${rest#*/} ;; *) rest="" ;; esac
    if ! as_nobody test -x "$path"; then
      blocked=$path
      echo "(nobody cannot enter $blocked: it is covered in a mount namespace of the run's own)"
      break
    fi
  done
  : >"$work/rerun"
  while IFS="	" read -r _ dir name _; do
    binary="$dir/tests/varmotis_tests"
    if ! as_nobody test -x "$binary" -a -r vegaf.com; then
      printf 'skipped\t%s\t%s\tnobody cannot reach %s\n' "$dir" "$name" "$tree" >>"$work/rerun"
      continue
    fi
    out=$(as_nobody "$binary" --gtest_filter="$name" 2>&1) && result=passed || result=failed
    case "$out" in *"[  SKIPPED ]"*) [ "$result" = failed ] || result=skipped ;; esac
    [ "$result" = failed ] && { echo "$out"; failed=1; }
    echo "as nobody: $dir: $name: $result"
    printf '%s\t%s\t%s\tskipped as nobody too\n' "$result" "$dir" "$name" >>"$work/rerun"
  done <"$work/rootonly"
  # Each row counts once, by its run as nobody.
  grep -v -x -F -f "$work/rootonly" "$work/results" >"$work/others" || true
  cat "$work/others" "$work/rerun" >"$work/results"
  rm -rf "$home"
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

unprivileged

echo "== functions of the libraries that only tests use"
sh scripts/unused-functions.sh || failed=1
sh scripts/unused-functions.sh --probe || failed=1

sh scripts/fuzz.sh
sh scripts/bench.sh --smoke

# Every test still skipped, with its reason, and every failure by name; then the count.
awk -F '\t' '$1 == "skipped" {
  printf "skipped: %s: %s: %s\n", $2, $3, ($4 == "" ? "no reason given" : $4) }' "$work/results"
awk -F '\t' '$1 == "failed" { printf "failed: %s: %s%s\n", $2, $3, ($4 == "" ? "" : ": " $4) }' \
  "$work/results"
awk -F '\t' '{ n[$1]++ }
  END { printf "tests: %d passed, %d failed, %d skipped\n", n["passed"], n["failed"], n["skipped"] }' \
  "$work/results"
exit "$failed"
