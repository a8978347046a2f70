#!/usr/bin/env bash
# Runs the whole-link figures against the board simulator:
#   bench/link_bench.sh [build-dir]     (default: build, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
ports="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$ports"' EXIT

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$ports" --com 7 > "$ports/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$ports/sim.out" 2>/dev/null && break; sleep 0.1; done
VELMARIN_PORT_DIR="$ports" "$build/bench/velmarin-linkbench" 7 10
