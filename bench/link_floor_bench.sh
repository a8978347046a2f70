#!/usr/bin/env bash
# The serial workers' CPU against the floor of what the protocol needs, side by side:
#   bench/link_floor_bench.sh [build-dir] [runs] [seconds]     (default: build 5 20)
# For one and for three boards, each run starts the program's workers (velmarin-linkbench cycles)
# and link_floor (bench/link_floor.c, log kept open) at the same moment against the simulator, and
# prints the CPU per board-cycle of each and their ratio; at the end min / median / max of the
# ratios. The machine's speed swings from minute to minute, so only side-by-side figures compare.
# BASELINE=<another velmarin-linkbench> runs a third contender in the same runs (before/after);
# BASELINE_LOOP=events makes that contender this build's workers on Qt's event loop instead of
# their poll() loop (with BASELINE unset: this build's own velmarin-linkbench).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${2:-5}"
seconds="${3:-20}"
baseline="${BASELINE:-}"
baseline_loop="${BASELINE_LOOP:-}"
if [ -n "$baseline_loop" ] && [ -z "$baseline" ]; then baseline="$build/bench/velmarin-linkbench"; fi
work="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT

cc -O2 -pthread bench/link_floor.c -o "$work/link_floor"
coms=()
for n in 7 8 9 17 18 19 27 28 29; do coms+=(--com "$n"); done
"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" "${coms[@]}" > "$work/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done
mkdir -p "$work/floor-logs"

us() { sed -n 's/.*(\([0-9.]*\) us per board-cycle).*/\1/p' "$1"; }
# A worker that never connected costs less than one that polls: such a run says nothing.
check() { grep -q "connected=$boards" "$1" || echo "  (not every board of $1 connected: $(cat "$1"))"; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
summary() {  # min / median / max of the numbers on stdin
  sort -n | awk '{ v[NR] = $1 } END { printf "min %.2f  median %.2f  max %.2f", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
}

for boards in 1 3; do
  : > "$work/ratios"; : > "$work/base_ratios"
  floor_ports=(); for i in $(seq 0 $((boards - 1))); do floor_ports+=("$work/COM$((17 + i))"); done
  for run in $(seq "$runs"); do
    load="$(cut -d' ' -f1 /proc/loadavg)"
    VELMARIN_PORT_DIR="$work" "$build/bench/velmarin-linkbench" 7 "$seconds" cycles "$boards" > "$work/prog.out" &
    prog=$!
    if [ -n "$baseline" ]; then
      VELMARIN_PORT_DIR="$work" VELMARIN_LINK_LOOP="$baseline_loop" "$baseline" 27 "$seconds" cycles "$boards" > "$work/base.out" &
      base=$!
    fi
    sleep 0.5   # the workers' settling time: the measured windows coincide
    "$work/link_floor" log-open "$seconds" "$work/floor-logs" "${floor_ports[@]}" > "$work/floor.out"
    wait "$prog"
    p="$(us "$work/prog.out")"; f="$(us "$work/floor.out")"
    line="boards=$boards run=$run load=$load  program $p us  floor $f us  ratio $(ratio "$p" "$f")"
    ratio "$p" "$f" >> "$work/ratios"
    if [ -n "$baseline" ]; then
      wait "$base"
      b="$(us "$work/base.out")"
      line="$line  |  baseline $b us  ratio $(ratio "$b" "$f")"
      ratio "$b" "$f" >> "$work/base_ratios"
    fi
    echo "$line"
    check "$work/prog.out"
    [ -z "$baseline" ] || check "$work/base.out"
  done
  echo "boards=$boards program/floor: $(summary < "$work/ratios")"
  if [ -n "$baseline" ]; then echo "boards=$boards baseline/floor: $(summary < "$work/base_ratios")"; fi
done
