#!/bin/sh
# Builds the benchmarks (Release, in build-bench/) and runs them all, printing one table: each
# figure's median, min and max over the runs, its target, the reference measured in the same
# runs, the ratio of figure to reference (median over the runs) and the verdict.
#   sh scripts/bench.sh          every benchmark, 5 runs each, one after the other (the
#                                heard rows on PulseAudio and both PipeWire paths take most
#                                of half an hour); exit status 1 when a target is missed.
#                                Run it as a user without real-time rights, as a desktop
#                                user is: root's sound thread would run at a real-time
#                                priority
#   sh scripts/bench.sh --smoke  only that they build and start: one quick run each, side by
#                                side, no targets judged
# Extra arguments go to every benchmark program, e.g. --runs=9.
set -eu

cd "$(dirname "$0")/.."
smoke=""
if [ "${1:-}" = "--smoke" ]; then
  smoke="--smoke"
  shift
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVARMOTIS_TESTS=OFF -DVARMOTIS_BENCH=ON \
  >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null

# The heard rows are measured on each server bench_heard lists: PulseAudio and PipeWire by both
# of its paths. PipeWire's daemons come from Debian; its ALSA plugin (pipewire-alsa) conflicts
# with the pulseaudio package, so it is unpacked into build-pipewire-alsa/ rather than
# installed. A smoke run takes bench_heard's first server, its default.
if [ -z "$smoke" ]; then
  heard_servers=$(build-bench/bench/bench_heard --servers)
  . scripts/packages.sh
  install_missing pipewire pipewire-pulse wireplumber dbus-daemon
  . scripts/pipewire-alsa.sh
  unpack_pipewire_alsa
  [ -n "${VARMOTIS_PIPEWIRE_ALSA:-}" ] || exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
benches=$(cat build-bench/bench/benchmarks)  # as bench/CMakeLists.txt lists them
failed=""

if [ -n "$smoke" ]; then
  pids=""
  for b in $benches; do
    build-bench/bench/bench_"$b" --smoke "$@" >"$out/$b.rows" 2>"$out/$b.err" &
    pids="$pids $b:$!"
  done
  for entry in $pids; do
    wait "${entry#*:}" || failed="$failed ${entry%%:*}"
  done
else
  for b in $benches; do
    if [ "$b" = heard ]; then
      : >"$out/$b.rows"
      for server in $heard_servers; do
        build-bench/bench/bench_heard --server="$server" "$@" >>"$out/$b.rows" 2>>"$out/$b.err" ||
          failed="$failed heard($server)"
      done
      continue
    fi
    build-bench/bench/bench_"$b" "$@" >"$out/$b.rows" 2>"$out/$b.err" || failed="$failed $b"
  done
fi

tab=$(printf '\t')
# Lines the tab-separated fields up in columns, two spaces apart (what `column -t` does, which
# a minimal system lacks). Widths count characters, not bytes: UTF-8 continuation bytes are
# left out.
table() {
  LC_ALL=C awk -F "$tab" '
    function width(s) { gsub(/[\200-\277]/, "", s); return length(s) }
    { rows[NR] = $0; for (i = 1; i <= NF; i++) if (width($i) > w[i]) w[i] = width($i) }
    END {
      for (r = 1; r <= NR; r++) {
        n = split(rows[r], f, FS); line = ""
        for (i = 1; i < n; i++) line = line f[i] sprintf("%*s", w[i] - width(f[i]) + 2, "")
        print line f[n]
      }
    }'
}
{
  echo "figure${tab}median${tab}min${tab}max${tab}unit${tab}target${tab}reference${tab}ref median${tab}ratio${tab}verdict"
  for b in $benches; do cat "$out/$b.rows"; done
} | table

for b in $benches; do
  if [ ! -s "$out/$b.rows" ]; then failed="$failed $b"; fi
  if [ -s "$out/$b.err" ]; then
    echo "== bench_$b said:" >&2
    cat "$out/$b.err" >&2
  fi
done
if [ -n "$failed" ]; then
  echo "benchmarks that did not run through:$failed" >&2
  exit 1
fi
if [ -z "$smoke" ] && cut -f10 "$out"/*.rows | grep -q '^MISS'; then
  echo "some targets are missed" >&2
  exit 1
fi
