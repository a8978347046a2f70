#!/usr/bin/env bash
# Measures the running program against the simulator, under Xvfb:
#   - start-up time until the main window is mapped (the X server's map event, not a poll);
#   - CPU share of the whole program over 10 s with all three boards connected (charts absent).
#   bench/app_bench.sh [build-dir]      (default: build, a Release build; needs xvfb-run, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
repo="$(pwd)"
command -v xdotool >/dev/null || { echo "app_bench: needs xdotool (apt-get install xdotool)"; exit 2; }
work="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 --com 8 --com 9 > "$work/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done

cat > "$work/inner.sh" <<INNER
set -euo pipefail
cd "$work"
source "$repo/bench/app_session.sh"
# Start-up ends when the X server maps the main window. Every top-level map is stamped as it
# happens (xdotool's --sync only looks every half second, far too coarse); the main window is
# then picked out by its title.
( stdbuf -oL xev -root -event substructure & echo \$! > xev.pid; wait ) | while IFS= read -r line; do
  case "\$line" in MapNotify*) stamp=\$EPOCHREALTIME; IFS= read -r line; echo "\$stamp \$line";; esac
done > maps.txt &
mapper=\$!
sleep 0.5   # xev is listening
start=\$EPOCHREALTIME
VELMARIN_PORT_DIR="$work" "$build/src/app/velmarin" > app.log 2>&1 &
app=\$!
win=\$(xdotool search --sync --onlyvisible --name "Velmarin v" | head -1)
sleep 0.2
shown=\$(grep -i "window \$(printf '0x%x' "\$win")," maps.txt | head -1 | cut -d' ' -f1)
kill "\$(cat xev.pid)" 2>/dev/null || true
wait \$mapper 2>/dev/null || true
if [ -n "\$shown" ]; then
  echo "start-up to the main window mapped: \$(echo "(\$shown - \$start) * 1000" | bc -l | cut -d. -f1) ms"
else
  echo "start-up: the main window's map was not seen"
fi
sleep 1
connect_three_boards
sleep 3   # read-backs done, telemetry polling
measure_cpu "idle CPU with three boards connected" 10
kill \$app
INNER
xvfb-run -a -s "-screen 0 1400x860x24" bash "$work/inner.sh"
for n in 7 8 9; do
  echo "COM$n received $(($(wc -l < "$work/boardsim_COM${n}_rx.csv") - 1)) frames"
done
