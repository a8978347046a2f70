#!/usr/bin/env bash
# The Windows link (overlapped Win32 I/O and one WaitForMultipleObjects loop) under Wine, side by
# side with the Linux poll() loop, against the same board simulator:
#   bench/wine_link_bench.sh [linux-build] [windows-build] [runs]   (default: build build-win 3)
# Each run measures, on COM7 (Linux) and COM17 (Windows, Wine's dosdevices/com17 -> the
# simulator's pseudo-terminal): the poll rate and CPU of one idle connected worker, and the send ->
# board -> answer round trip. Under Wine the CPU that wineserver spends for the program in the
# same window is added (its overlapped I/O goes through it), read from /proc.
set -euo pipefail
cd "$(dirname "$0")/.."
linux="$(cd "${1:-build}" && pwd)"
win="$(cd "${2:-build-win}" && pwd)"
runs="${3:-3}"
work="$(mktemp -d)"
export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
prefix="${VELMARIN_WIN_CACHE:-$HOME/.cache/velmarin-win}/qt-6.4.2"
trap 'kill "$sim" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

"$linux/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 --com 17 >"$work/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
ln -sfn "$(awk '$1 == "COM17" {print $2}' "$work/sim.out")" "$WINEPREFIX/dosdevices/com17"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
WINEPATH="$(winepath -w "$prefix/bin");$(winepath -w "$gcc_dir");$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
ticks=$(getconf CLK_TCK)
server_cpu() { # seconds of CPU wineserver has used so far
  local pid
  pid=$(pgrep -n wineserver || true)
  [ -n "$pid" ] || { echo 0; return; }
  awk -v t="$ticks" '{print ($14 + $15) / t}' "/proc/$pid/stat"
}

for run in $(seq "$runs"); do
  echo "run $run"
  VELMARIN_PORT_DIR="$work" "$linux/bench/velmarin-linkbench" 7 10 idle | sed 's/^/  linux poll loop: /'
  wine "$win/bench/velmarin-linkbench.exe" 17 10 idle >"$work/wine.out" 2>&1 &
  bench=$!
  sleep 3 # Wine's start and the worker's settling are over
  before=$(server_cpu)
  sleep 6
  after=$(server_cpu)
  wait "$bench"
  sed 's/^/  wine  win loop:  /' "$work/wine.out"
  echo "  wine  wineserver: $(echo "scale=2; 100 * ($after - $before) / 6" | bc -l) % of a core inside the idle window"
  VELMARIN_PORT_DIR="$work" "$linux/bench/velmarin-linkbench" 7 1 rtt | sed 's/^/  linux poll loop: /'
  wine "$win/bench/velmarin-linkbench.exe" 17 1 rtt 2>&1 | sed 's/^/  wine  win loop:  /'
done
