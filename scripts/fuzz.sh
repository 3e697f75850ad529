#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a
# while (FUZZ_SECONDS, 30 by default), all at once, on a copy of its seed corpus so
# that the committed corpus does not grow. Fails when any target finds a crash;
# what it found is kept in build-fuzz/findings/<target>/.
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)

echo "== fuzzing, ${seconds} s per target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# clang leaves its sanitizer and libFuzzer runtimes to a package of their own.
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$work/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" 2>/dev/null; then
  echo "clang++ cannot link libFuzzer: the libclang-rt-dev package is missing" >&2
  exit 1
fi
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOTIS_FUZZ=ON \
  -DVARMOTIS_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers
targets=$(cat build-fuzz/tests/fuzz/fuzzers)  # every tests/fuzz/*_fuzz.cpp

for t in $targets; do
  mkdir -p "$work/$t/corpus"
  cp tests/fuzz/corpus/$t/* "$work/$t/corpus/"
  (
    cd "$work/$t"
    rc=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$root/build-fuzz/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix="$work/$t/" corpus >log 2>&1 || rc=$?
    echo "$rc" >rc
  ) &
done
wait

failed=0
for t in $targets; do
  rc=$(cat "$work/$t/rc")
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/$t/log" | tail -n 1)
  if [ "$rc" -eq 0 ] && [ -n "$runs" ]; then
    echo "$t: $runs runs, nothing found"
  else
    failed=1
    echo "$t: FAILED (exit $rc)"
    grep -E 'ERROR|check failed|runtime error|SUMMARY|Test unit written' "$work/$t/log" || tail -n 20 "$work/$t/log"
    mkdir -p build-fuzz/findings/$t
    cp "$work/$t/log" build-fuzz/findings/$t/
    for f in "$work/$t"/crash-* "$work/$t"/leak-* "$work/$t"/timeout-* "$work/$t"/oom-*; do
      [ -e "$f" ] && cp "$f" build-fuzz/findings/$t/
    done
    echo "   kept in build-fuzz/findings/$t/"
  fi
done
exit "$failed"
