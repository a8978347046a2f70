#!/usr/bin/env bash
# Whole-program CPU with live charts, against three simulated boards, under Xvfb:
#   1. charts on: every board's targets follow a 0.5 Hz sine (fed to the simulator on its stdin,
#      so feedback, target and PWM all move), the visible tab's embedded charts shown and Board 1's
#      plots window open;
#   2. charts off: "Plots in tab" unchecked on every board, no plots window, the boards still.
# Each phase is measured over SECONDS (default 60) of process CPU time.
#   bench/plots_cpu.sh [build-dir] [seconds]   (default: build, a Release build; needs xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
seconds="${2:-60}"
repo="$(pwd)"
command -v xdotool >/dev/null || { echo "plots_cpu: needs xdotool"; exit 2; }
work="$(mktemp -d)"
mkfifo "$work/sim.in"
trap 'kill "$feeder" "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 --com 8 --com 9 \
  < "$work/sim.in" > "$work/sim.out" &
sim=$!
# The feeder keeps the fifo open; it waves while $work/wave exists.
touch "$work/wave"
python3 - "$work" > "$work/sim.in" <<'PY' &
import math, os, sys, time
work = sys.argv[1]
t0 = time.monotonic()
while True:
    t = time.monotonic() - t0
    if os.path.exists(os.path.join(work, "wave")):
        for n, phase in ((7, 0.0), (8, 1.0), (9, 2.0)):
            a = int(512 + 380 * math.sin(2 * math.pi * 0.5 * t + phase))
            b = int(512 + 380 * math.sin(2 * math.pi * 0.5 * t + phase + math.pi / 2))
            print(f"set {n} target1 {a}\nset {n} target2 {b}", flush=True)
    time.sleep(0.02)
PY
feeder=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done

cat > "$work/inner.sh" <<INNER
set -euo pipefail
cd "$work"
source "$repo/bench/app_session.sh"
VELMARIN_PORT_DIR="$work" "$build/src/app/velmarin" > app.log 2>&1 &
app=\$!
xdotool search --sync --onlyvisible --name "Velmarin v" > /dev/null
sleep 1
connect_three_boards
xdotool mousemove 40 71 click 1; sleep 0.3
xdotool mousemove "\$PLOTS_WINDOW_X" "\$PLOTS_Y" click 1; sleep 1
sleep 3
[ -n "\${SHOT:-}" ] && import -window root "\$SHOT.tab.png"
measure_cpu "charts on (embedded + one window, sine)" $seconds
# Without a window manager the plots window sits centred over the main window: a click on its top
# bar gives it the keyboard, and Escape closes it.
xdotool mousemove 600 67 click 1 key Escape
sleep 0.5
rm -f "$work/wave"
for n in 1 2 3; do
  xdotool mousemove \$((40 + (n - 1) * 81)) 71 click 1; sleep 0.3
  xdotool mousemove "\$PLOTS_TAB_X" "\$PLOTS_Y" click 1; sleep 0.3
done
sleep 2
[ -n "\${SHOT:-}" ] && import -window root "\$SHOT.off.png"
measure_cpu "charts off (no charts, boards still)" $seconds
kill \$app
INNER
PLOTS_TAB_X="${PLOTS_TAB_X:-32}" PLOTS_WINDOW_X="${PLOTS_WINDOW_X:-198}" PLOTS_Y="${PLOTS_Y:-272}" \
  SHOT="${SHOT:-}" xvfb-run -a -s "-screen 0 1400x860x24" bash "$work/inner.sh"
