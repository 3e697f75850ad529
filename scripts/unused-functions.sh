#!/bin/sh
# Fails when a function of the program's libraries (flow/, screen/, pc/) is used by neither the
# program nor the benchmarks: code that only tests call belongs in tests/support.
#   sh scripts/unused-functions.sh          the check, in build-unused/
#   sh scripts/unused-functions.sh --probe  the check of the check: with a library function
#                                           that only a test calls added, it must fail naming
#                                           that function and nothing else
#
# Everything is built unoptimised (no call is inlined away), each function in a section of its
# own, and linked dropping the sections nothing reaches. A function counts as used when it is
# left in the program or in a benchmark. The functions there are to count are those the
# libraries define and those of the layers' headers that the test program holds (an inline
# function only tests call is emitted nowhere else). Instances of one template are one function.
# What the compiler writes itself (a comparison or constructor declared `= default`) is no
# code of ours and does not count.
# A function named in scripts/unused-functions.pending (when there is one) is reported but not
# failed on; a name there that is no longer found fails, so the list only shrinks.
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-unused
probe=OFF
[ "${1:-}" = "--probe" ] && probe=ON
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARMOTIS_TESTS=ON -DVARMOTIS_BENCH=ON \
  -DVARMOTIS_UNUSED_PROBE=$probe -DCMAKE_CXX_FLAGS=-ffunction-sections \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tab=$(printf '\t')

# "file<TAB>function" for each function in the given binaries that a file of the source tree
# defines (with "layers": a file of a layer, reached through the build tree's layer directories
# or not), templates' arguments left out.
functions() {
  only=$1
  shift
  nm --defined-only -l "$@" 2>/dev/null |
    awk -F "$tab" -v src="$root/" -v layers="$build/layers/" -v only="$only" \
      -v defaulted="$work/defaulted" '
      BEGIN { while ((getline name <defaulted) > 0) skip[name] = 1 }
      NF == 2 {
        split($1, f, " ")
        if (f[2] !~ /^[TtWw]$/ || f[3] ~ /^_GLOBAL__|__static_initialization_and_destruction/)
          next
        if (f[3] in skip) next
        file = $2
        sub(/:[0-9]+( \(discriminator [0-9]+\))?$/, "", file)
        if (index(file, layers) == 1) {
          file = substr(file, length(layers) + 1)
          sub(/^[^\/]*\//, "", file)
        } else if (index(file, src) == 1) file = substr(file, length(src) + 1)
        else next
        if (only == "layers" && file !~ /^(flow|screen|pc)\//) next
        print file "\t" f[3]
      }' |
    c++filt |
    awk -F "$tab" '{
      # Operators that spell < or > are kept apart from template brackets.
      name = $2
      gsub(/operator<=>/, "operator\001", name); gsub(/operator<</, "operator\002", name)
      gsub(/operator>>/, "operator\003", name); gsub(/operator<=/, "operator\004", name)
      gsub(/operator>=/, "operator\005", name); gsub(/operator</, "operator\006", name)
      gsub(/operator>/, "operator\007", name); gsub(/operator->/, "operator\010", name)
      out = ""; depth = 0
      for (i = 1; i <= length(name); i++) {
        c = substr(name, i, 1)
        if (c == "<") depth++
        else if (c == ">") depth--
        else if (depth == 0) out = out c
      }
      # One function for every instance of a template: their parameters differ by instance.
      if (out != name) sub(/\([^()]*\)( const)?( &&| &)?$/, "", out)
      gsub(/\001/, "<=>", out); gsub(/\002/, "<<", out); gsub(/\003/, ">>", out)
      gsub(/\004/, "<=", out); gsub(/\005/, ">=", out); gsub(/\006/, "<", out)
      gsub(/\007/, ">", out); gsub(/\010/, "->", out)
      print $1 "\t" out
    }' | sort -u
}

# The linkage names of the functions declared `= default`, from the debugging information.
readelf --debug-dump=info "$build"/libvarmotis_*.a "$build"/tests/varmotis_tests 2>/dev/null |
  awk '/^ *<[0-9]+><[0-9a-f]+>:/ { name = "" }
       /DW_AT_linkage_name/ { name = $NF }
       /DW_AT_defaulted *: [12]/ && name != "" { print name }' |
  sort -u >"$work/defaulted"
functions all "$build"/libvarmotis_pc.a "$build"/libvarmotis_screen.a "$build"/libvarmotis_flow.a \
  >"$work/libraries"
functions layers "$build"/tests/varmotis_tests >"$work/tests"
set -- "$build/varmotis"
while read -r b; do set -- "$@" "$build/bench/bench_$b"; done <"$build/bench/benchmarks"
functions all "$@" >"$work/used"
sort -u "$work/libraries" "$work/tests" | comm -23 - "$work/used" >"$work/unused"

: >"$work/pending"
if [ -f scripts/unused-functions.pending ]; then
  grep -v '^#' scripts/unused-functions.pending | grep . | sort -u >"$work/pending" || true
fi
comm -12 "$work/unused" "$work/pending" >"$work/reported"
comm -23 "$work/unused" "$work/pending" >"$work/failed"
comm -13 "$work/unused" "$work/pending" >"$work/stale"

if [ "$probe" = ON ]; then
  # Back to the build without the probe, for the next run of the check itself.
  cmake -S . -B "$build" -DVARMOTIS_UNUSED_PROBE=OFF >/dev/null
  echo "== the check, with a library function that only a test calls:"
  sed 's/^/   /' "$work/failed"
  if [ "$(cat "$work/failed")" = "tests/unused/probe.cpp${tab}pc::onlyTestsCallThis()" ]; then
    echo "unused-function check: finds the probe, and nothing else"
    exit 0
  fi
  echo "unused-function check: FAILED, it should have found the probe alone" >&2
  exit 1
fi

status=0
if [ -s "$work/reported" ]; then
  echo "== used only by tests, still to leave the product (scripts/unused-functions.pending):"
  sed 's/^/   /' "$work/reported"
fi
if [ -s "$work/stale" ]; then
  echo "== in scripts/unused-functions.pending but no longer unused or gone; take them off:"
  sed 's/^/   /' "$work/stale"
  status=1
fi
if [ -s "$work/failed" ]; then
  echo "== used by neither the program nor a benchmark:"
  sed 's/^/   /' "$work/failed"
  status=1
fi
if [ "$status" = 0 ]; then
  pending=$(wc -l <"$work/reported")
  [ "$pending" -gt 0 ] && echo "unused functions: none but the $pending pending" ||
    echo "unused functions: none"
fi
exit "$status"
