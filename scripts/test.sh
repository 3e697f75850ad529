#!/bin/sh
# Sets up everything and runs the whole test suite: a normal build, one with clang and one
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the check for library functions
# that only tests use, the fuzzers briefly and a smoke run of the benchmarks. Run as root, the
# tests that need another user run once more as the user nobody. Each test still skipped says
# why in one line; then how long each stage took, and the last line counts what ran:
# "tests: N passed, N failed, N skipped".
#   sh scripts/test.sh
# Two variables run a part of it, as the clean roots do (scripts/clean-root.sh):
#   VARMOTIS_TEST_STAGES   the stages to run, of: gcc clang sanitize unused fuzz bench (all)
#   VARMOTIS_TEST_LABELS   only the tests whose labels match this ctest -L expression, e.g.
#                          pc/sound (tests/labels.cmake says how tests are labelled)
# and VARMOTIS_TEST_JOBS says how many tests run at once (see below).
set -eu

cd "$(dirname "$0")/.."
stages=" ${VARMOTIS_TEST_STAGES:-gcc clang sanitize unused fuzz bench} "
for s in $stages; do
  case "$s" in gcc | clang | sanitize | unused | fuzz | bench) ;; *)
    echo "$0: VARMOTIS_TEST_STAGES: no stage $s (gcc clang sanitize unused fuzz bench)" >&2
    exit 2
  esac
done
runs() { case "$stages" in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/results"
: >"$work/times"
failed=0

# A stage that failed, named at the end with the tests that did.
stageFailed() {  # stageFailed STAGE
  failed=1
  printf '%s\n' "$1" >>"$work/stages"
}
: >"$work/stages"

# Each stage's time, in the log as it ends and all together at the end.
stageStart=$(date +%s)
took() {  # took STAGE: the time since the last stage ended
  now=$(date +%s)
  printf '%s\t%s\n' "$1" "$((now - stageStart))" >>"$work/times"
  echo "== $1: $((now - stageStart)) s"
  stageStart=$now
}

# A package the set-up cannot install is named with this command.
VARMOTIS_COMMAND=${VARMOTIS_COMMAND:-$0}
export VARMOTIS_COMMAND
sh scripts/setup.sh --tests
took "set-up and build"

jobs=$(nproc 2>/dev/null || echo 2)
# Most of a test's time is spent waiting on the program's own clock (the intro's pause, the
# slide, the tones), not on a processor: 32 tests run at once for each core, but no more than
# the free memory holds at 192 MB a test (a sanitized test and the program it drives take up
# to some 90 MB; the rest is room for what else runs), the machine's or, where it is less, its
# control group's.
free=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)
if limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null) && [ "$limit" != max ]; then
  group=$(((limit - $(cat /sys/fs/cgroup/memory.current)) / 1048576))
  [ -n "$free" ] && [ "$free" -le "$group" ] || free=$group
fi
waits=$((jobs * 32))
[ -z "$free" ] || [ "$waits" -le "$((free / 192))" ] || waits=$((free / 192))
[ "$waits" -ge "$jobs" ] || waits=$jobs
waits=${VARMOTIS_TEST_JOBS:-$waits}
# A test that judges time starts a sound server, a recorder and the program, which play in
# real time: each is given two processors, so that none of them waits for another's turn.
timed=$((jobs / 2))
[ "$timed" -ge 1 ] || timed=1

# Everything's temporary files stay in the build tree.
TMPDIR=$(pwd)/build/test-tmp
export TMPDIR
mkdir -p "$TMPDIR"
# PipeWire's own ALSA plugin: the PipeWire tests' second path (the tests of PipeWire run where
# it is installed; the set-up does not install it).
. scripts/pipewire-alsa.sh
unpack_pipewire_alsa
# Runs the suite of build dir $1: first the tests labelled timing (tests/labels.cmake), which
# judge time on the clock, one for every two processors, on a machine as calm as it is; then all the others at
# once, $waits of them. Notes each test's result in $work/results, one line a test:
# "passed|failed|skipped <TAB> build dir <TAB> name <TAB> why skipped". A failure is counted,
# not fatal, so that every suite reports.
suite() {
  echo "(the tests that judge time, $timed at once; then the others, $waits at once)"
  if [ -n "${VARMOTIS_TEST_LABELS:-}" ]; then
    ctests "$1" -L "$VARMOTIS_TEST_LABELS" -L timing -j "$timed"
    ctests "$1" -L "$VARMOTIS_TEST_LABELS" -LE timing -j "$waits"
  else
    ctests "$1" -L timing -j "$timed"
    ctests "$1" -LE timing -j "$waits"
  fi
}

# One ctest run in build dir $1 with the ctest arguments that follow; its results noted.
ctests() {
  dir=$1
  shift
  rm -f "$dir/Testing/Temporary/LastTest.log"
  status=0
  ctest --test-dir "$dir" --output-on-failure --no-label-summary "$@" || status=$?
  [ "$status" = 0 ] || failed=1
  [ -f "$dir/Testing/Temporary/LastTest.log" ] || return 0
  set -- "$dir"
  # ctest's own log holds each test's output: gtest's reason follows its "Skipped" line.
  awk -v dir="$1" '
    function done(result) {
      if (name != "") printf "%s\t%s\t%s\t%s\n", result, dir, name, reason
      name = ""
    }
    /^[0-9]+\/[0-9]+ Test: / {
      name = $0; reason = ""
      sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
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
  grep "^skipped	.*	needs a user other than root" "$work/results" >"$work/rootonly"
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
      break
    fi
  done
  # Covering it takes a mount namespace whose mounts stay its own, which unshare cannot make
  # where the root is not a mount point (a chroot into a plain directory).
  cannot=""
  if [ -n "$blocked" ]; then
    if why=$(unshare --mount --propagation private true 2>&1); then
      echo "(nobody cannot enter $blocked: it is covered in a mount namespace of the run's own)"
    else
      cannot="nobody cannot enter $blocked, and unshare cannot make the mount namespace that would cover it: $(echo "$why" | tail -n 1)"
    fi
  fi
  : >"$work/rerun"
  while IFS="	" read -r _ dir name _; do
    binary="$dir/tests/varmotis_tests"
    if [ -n "$cannot" ]; then
      printf 'skipped\t%s\t%s\t%s\n' "$dir" "$name" "$cannot" >>"$work/rerun"
      continue
    fi
    if ! as_nobody test -x "$binary" -a -r vegaf.com; then
      printf 'skipped\t%s\t%s\tnobody cannot run %s on %s/vegaf.com\n' "$dir" "$name" "$binary" \
        "$tree" >>"$work/rerun"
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

if runs gcc; then
  echo "== tests"
  suite build
  took "tests (build/)"
fi

if runs clang; then
  echo "== tests built with clang"
  CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOTIS_TESTS=ON >/dev/null
  cmake --build build-clang -j "$jobs"
  took "clang build"
  suite build-clang
  took "tests (build-clang/)"
fi

if runs sanitize; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARMOTIS_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j "$jobs"
  took "sanitizer build"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  LSAN_OPTIONS=suppressions=$(pwd)/tests/sanitizer/lsan.supp # third-party leaks, with reasons
  export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
  suite build-sanitize
  took "tests (build-sanitize/)"
fi

if [ "$(id -u)" -eq 0 ] && grep -q "^skipped	.*	needs a user other than root" "$work/results"; then
  unprivileged
  took "the tests that need another user, as nobody"
fi

if runs unused; then
  echo "== functions of the libraries that only tests use"
  # The check and its own check side by side: most of each is one process reading what was
  # built, which leaves the other cores to the other's build.
  sh scripts/unused-functions.sh >"$work/unused" 2>&1 &
  check=$!
  sh scripts/unused-functions.sh --probe >"$work/unused-probe" 2>&1 &
  probe=$!
  wait "$check" || stageFailed "the unused-function check"
  wait "$probe" || stageFailed "the unused-function check's own check"
  cat "$work/unused" "$work/unused-probe"
  took "the unused-function check"
fi

if runs fuzz; then
  sh scripts/fuzz.sh || stageFailed "the fuzzers"
  took "fuzzers"
fi
if runs bench; then
  sh scripts/bench.sh --smoke || stageFailed "the benchmarks' smoke"
  took "benchmarks' smoke"
fi

# Every test still skipped, with its reason, every failure by name and every stage that
# failed; how long each stage took; then the count.
awk -F '\t' '$1 == "skipped" {
  printf "skipped: %s: %s: %s\n", $2, $3, ($4 == "" ? "no reason given" : $4) }' "$work/results"
awk -F '\t' '$1 == "failed" { printf "failed: %s: %s%s\n", $2, $3, ($4 == "" ? "" : ": " $4) }' \
  "$work/results"
sed 's/^/failed: /; s/$/ (its output is above)/' "$work/stages"
awk -F '\t' '{ total += $2; printf "took: %s: %d s\n", $1, $2 }
  END { printf "took: all: %d s\n", total }' "$work/times"
awk -F '\t' '{ n[$1]++ }
  END { printf "tests: %d passed, %d failed, %d skipped\n", n["passed"], n["failed"], n["skipped"] }' \
  "$work/results"
exit "$failed"
