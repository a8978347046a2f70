#!/usr/bin/env bash
# Measures the running program against the simulator, under Xvfb:
#   - start-up time until the main window is mapped;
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
start=\$(date +%s.%N)
VELMARIN_PORT_DIR="$work" "$build/src/app/velmarin" > app.log 2>&1 &
app=\$!
xdotool search --sync --onlyvisible --name "Velmarin v" > /dev/null
shown=\$(date +%s.%N)
echo "start-up to the first shown window: \$(echo "(\$shown - \$start) * 1000" | bc -l | cut -d. -f1) ms"
sleep 1
# Board n: its tab, then its COM number and Connect.
for n in 1 2 3; do
  xdotool mousemove \$((40 + (n - 1) * 81)) 56 click 1; sleep 0.3
  xdotool mousemove 168 137 click 1 key ctrl+a type "\$((6 + n))"
  xdotool mousemove 248 137 click 1; sleep 0.3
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
