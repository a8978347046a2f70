#!/usr/bin/env bash
# Drives a built Velmarin through the desktop accessibility interface (AT-SPI) on a private X
# display, against a simulated board on COM7, as a screen reader would: reads the status lines,
# presses Apply. Needs `./scripts/install-deps.sh --a11y`. Usage: scripts/a11y-check.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${A11Y_CHECK_INNER:-}" ]; then
  exec env A11Y_CHECK_INNER=1 dbus-run-session -- "$0" "$@"
fi
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1400x820x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 --param pwmmax2=200 \
  > "$work/boardsim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready' "$work/boardsim.out" 2>/dev/null && break; sleep 0.1; done
(cd "$work" && LANG=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VELMARIN_PORT_DIR="$work" \
  ASAN_OPTIONS=detect_leaks=0 "$OLDPWD/$build/src/app/velmarin" > "$work/velmarin.out" 2>&1) &
pids+=($!)
/usr/bin/python3 scripts/a11y_check.py
