#!/usr/bin/env bash
# Motion-loop figures with three simulated boards in Sine:
#   bench/motion_bench.sh [build-dir] [seconds]     (defaults: build, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-60}"
ports="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$ports"' EXIT

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$ports" --com 7 --com 8 --com 9 \
  > "$ports/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$ports/sim.out" 2>/dev/null && break; sleep 0.1; done
VELMARIN_PORT_DIR="$ports" "$build/bench/velmarin-motionbench" "$seconds" 7 8 9 | tee "$ports/out"
read -r _ start end < <(grep '^window_ms' "$ports/out")
for com in 7 8 9; do
  # Target frames ('A' = 65, 'B' = 66) the board received inside the measured window.
  awk -F, -v s="$start" -v e="$end" -v com="$com" '
    NR > 1 && $1 >= s && $1 < e && ($2 == 65 || $2 == 66) { n++ }
    END { printf "COM%s: %.1f target frames per second\n", com, n * 1000.0 / (e - s) }
  ' "$ports/boardsim_COM${com}_rx.csv"
done
