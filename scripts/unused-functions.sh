#!/bin/sh
# Fails when a function of the program's layers (flow/, screen/, pc/) is not used by the program:
# code that only tests call belongs in tests/support, code that only a benchmark calls in bench/.
#   sh scripts/unused-functions.sh          the check, in build-unused/
#   sh scripts/unused-functions.sh --probe  the check of the check, in build-unused-probe/: with
#                                           one function of each kind it catches added
#                                           (tests/unused/), it must fail naming those and
#                                           nothing else
# Each has a build tree of its own, so that either stays built for the next run and both can run
# at once.
#
# Everything is built unoptimised (no call is inlined away), each function in a section of its
# own, every inline and every file-local function emitted even where nothing calls it, and the
# program linked dropping the sections nothing reaches. A function counts as used when it is
# left in the program. The functions there are to count are those the libraries' objects hold
# and those of the layers' files that the tests' objects hold (a header only tests include).
# Instances of one template are one function. What the compiler writes itself (a comparison or
# constructor declared `= default`, an implicit one) is no code of ours and does not count.
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-unused
probe=OFF
if [ "${1:-}" = "--probe" ]; then
  probe=ON
  build=$root/build-unused-probe
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# The benchmarks are built only for the probe whose function a benchmark calls. GCC: it emits
# what nothing calls when asked to.
CXX=g++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARMOTIS_TESTS=ON \
  -DVARMOTIS_BENCH=$probe -DVARMOTIS_UNUSED_PROBE=$probe \
  "-DCMAKE_CXX_FLAGS=-ffunction-sections -fkeep-inline-functions -fkeep-static-functions" \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tab=$(printf '\t')

# "file<TAB>function" for each function in the given objects or binaries that a file of the
# source tree defines (with "layers": a file of a layer, reached through the build tree's layer
# directories or not), templates' arguments left out.
functions() {
  only=$1
  shift
  nm --defined-only -l "$@" 2>/dev/null |
    awk -F "$tab" -v src="$root/" -v layers="$build/layers/" -v only="$only" \
      -v generated="$work/generated" '
      BEGIN { while ((getline name <generated) > 0) skip[name] = 1 }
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
        else file = "-"
        if (only == "layers" && file !~ /^(flow|screen|pc)\// && file != "-") next
        print file "\t" f[3]
      }' |
    c++filt |
    awk -F "$tab" -v undeclared="$work/undeclared" '
    BEGIN { while ((getline name <undeclared) > 0) implicit[name] = 1 }
    {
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
      # How a lambda without captures becomes a function pointer: written by the compiler.
      if (out ~ /\{lambda\([^}]*\)#[0-9]+\}::(_FUN|operator [^(]*\(\*\))/) next
      bare = out
      sub(/\([^()]*\)( const)?( &&| &)?$/, "", bare)
      if (bare in implicit) next
      print $1 "\t" out
    }' |
    # A function a system header defines is not ours, though the line of one of its symbols
    # (an alias of a constructor) may be ours.
    awk -F "$tab" '{ file[NR] = $1; name[NR] = $2; if ($1 == "-") theirs[$2] = 1 }
      END { for (i = 1; i <= NR; i++) if (!(name[i] in theirs)) print file[i] "\t" name[i] }' |
    sort -u
}

libraries="$build/libvarmotis_pc.a $build/libvarmotis_screen.a $build/libvarmotis_flow.a"
find "$build/tests" -name '*.o' >"$work/test-objects"
# The functions the compiler writes itself, from the debugging information: by linkage name,
# those declared `= default` or never declared (the one constructor or destructor of a
# declaration stands for each it becomes); by name, the constructors, destructors and
# assignments of a class that declares none of that name (of a file's own class, which has no
# linkage names).
# shellcheck disable=SC2046,SC2086  # one word per object
readelf --debug-dump=info $libraries $(cat "$work/test-objects") 2>/dev/null |
  awk -v undeclared="$work/undeclared" '
    function done() {
      if (tag == "DW_TAG_subprogram" && member && name != "") {
        if (made) implicit[scope "::" name] = 1
        else declared[scope "::" name] = 1
      }
      if (made && linkage != "") {
        print linkage
        if (sub(/C4E/, "C1E", linkage)) { print linkage; sub(/C1E/, "C2E", linkage); print linkage }
        if (sub(/D4E/, "D0E", linkage)) {
          print linkage; sub(/D0E/, "D1E", linkage); print linkage
          sub(/D1E/, "D2E", linkage); print linkage
        }
      }
    }
    /^ *<[0-9]+><[0-9a-f]+>: Abbrev Number: [0-9]+ \(/ {
      done()
      level = substr($1, 2) + 0
      tag = $NF; gsub(/[()]/, "", tag)
      name = ""; linkage = ""; made = 0
      member = level > 1 && kind[level - 1] ~ /^DW_TAG_(structure|class|union)_type$/
      scope = ""
      for (i = 1; i < level; i++) if (title[i] != "") scope = scope (scope == "" ? "" : "::") title[i]
      kind[level] = tag
      title[level] = tag == "DW_TAG_namespace" ? "(anonymous namespace)" : ""
      next
    }
    /^ *<[0-9]+><[0-9a-f]+>: Abbrev Number: 0/ { done(); tag = ""; next }
    /DW_AT_name/ {
      name = $NF
      if (kind[level] ~ /^DW_TAG_(namespace|structure_type|class_type|union_type)$/) {
        title[level] = name; sub(/<.*/, "", title[level])
      }
    }
    /DW_AT_linkage_name/ { linkage = $NF }
    /DW_AT_defaulted *: [12]/ || /DW_AT_artificial/ { made = 1 }
    END {
      done()
      for (q in implicit) {
        n = split(q, part, "::"); last = part[n]
        if (!(q in declared) && (last == part[n - 1] || last == "~" part[n - 1] || last == "operator="))
          print q > undeclared
      }
    }' |
  sort -u >"$work/generated"
# shellcheck disable=SC2086
functions all $libraries >"$work/libraries"
# shellcheck disable=SC2046
functions layers $(cat "$work/test-objects") >"$work/tests"
functions all "$build/varmotis" >"$work/used"
sort -u "$work/libraries" "$work/tests" | comm -23 - "$work/used" >"$work/failed"

if [ "$probe" = ON ]; then
  echo "== the check, with one function of each kind it catches:"
  sed 's/^/   /' "$work/failed"
  cat >"$work/expected" <<EOF
tests/unused/probe.cpp${tab}pc::(anonymous namespace)::onlyHere()
tests/unused/probe.cpp${tab}pc::onlyBenchmarksCallThis()
tests/unused/probe.cpp${tab}pc::onlyTestsCallThis()
tests/unused/probe.hpp${tab}pc::onlyInlinedHere()
EOF
  if cmp -s "$work/expected" "$work/failed"; then
    echo "unused-function check: finds a file's own function, an inline function of a header," \
      "one only a benchmark calls and one only a test calls, and nothing else"
    exit 0
  fi
  echo "unused-function check: FAILED, it should have found the probes alone:" >&2
  sed 's/^/   /' "$work/expected" >&2
  exit 1
fi

if [ -s "$work/failed" ]; then
  echo "== not used by the program:"
  sed 's/^/   /' "$work/failed"
  exit 1
fi
echo "unused functions: none"
