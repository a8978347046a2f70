#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration in build/ and starts the simulated
# boards COM7, COM8 and COM9 (the main window comes with a later release).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARIN_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"

port_dir="${VELMARIN_PORT_DIR:-$HOME/.config/velmarin/ports}"
mkdir -p "$port_dir"
echo "Simulated boards in $port_dir (stop with Ctrl+C). Talk to one by hand with:"
echo "  socat - $port_dir/COM7,raw,echo=0"
exec build/tools/boardsim/velmarin-boardsim --port-dir "$port_dir" --com 7 --com 8 --com 9
