#!/usr/bin/env bash
# Measures the running program against the simulator, under Xvfb:
#   - start-up time until the main window is mapped (the X server's map event, not a poll);
#   - CPU share of the whole program over 10 s with all three boards connected (charts absent).
#   bench/app_bench.sh [build-dir]      (default: build, a Release build; needs xvfb-run, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
command -v xdotool >/dev/null || { echo "app_bench: needs xdotool (apt-get install xdotool)"; exit 2; }
work="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 --com 8 --com 9 > "$work/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done

cat > "$work/inner.sh" <<INNER
set -euo pipefail
cd "$work"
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
# Board n: its tab, then its COM number and Connect.
for n in 1 2 3; do
  xdotool mousemove \$((40 + (n - 1) * 81)) 71 click 1; sleep 0.3
  xdotool mousemove 168 152 click 1 key ctrl+a type "\$((6 + n))"
  xdotool mousemove 248 152 click 1; sleep 0.3
done
sleep 3   # read-backs done, telemetry polling
ticks=\$(getconf CLK_TCK)
cpu() { awk '{print \$14 + \$15}' /proc/\$app/stat; }
c0=\$(cpu)
for t in /proc/\$app/task/*; do echo "\$(cat \$t/comm | tr ' ' _) \$(sed 's/.*) //' \$t/stat | awk '{print \$12 + \$13}')"; done > threads0.txt
sleep 10; c1=\$(cpu)
for t in /proc/\$app/task/*; do echo "\$(cat \$t/comm | tr ' ' _) \$(sed 's/.*) //' \$t/stat | awk '{print \$12 + \$13}')"; done > threads1.txt
paste threads0.txt threads1.txt | awk '{ d = \$4 - \$2; if (d > 0) printf "  thread %s: %d ticks\n", \$1, d }' 
echo "idle CPU with three boards connected: \$(echo "scale=2; (\$c1 - \$c0) * 100 / \$ticks / 10" | bc -l) % of one core"
kill \$app
INNER
xvfb-run -a -s "-screen 0 1400x860x24" bash "$work/inner.sh"
for n in 7 8 9; do
  echo "COM$n received $(($(wc -l < "$work/boardsim_COM${n}_rx.csv") - 1)) frames"
done
