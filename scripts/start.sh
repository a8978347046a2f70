#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration in build/ and starts Velmarin.
#   ./scripts/start.sh          the program, for real boards
#   ./scripts/start.sh --demo   also three simulated boards on COM7, COM8 and COM9
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"

if [ "${1:-}" = "--demo" ]; then
  # A private port folder, so the simulated boards never touch the names of real ones.
  ports="$(mktemp -d)"
  build/tools/boardsim/velmarin-boardsim --port-dir "$ports" --com 7 --com 8 --com 9 > "$ports/boardsim.out" &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$ports"' EXIT
  for _ in $(seq 100); do grep -q '^ready' "$ports/boardsim.out" 2>/dev/null && break; sleep 0.1; done
  export VELMARIN_PORT_DIR="$ports"
  echo "Simulated boards on COM7, COM8 and COM9 (in $ports); press Connect in each tab."
fi

build/src/app/velmarin
