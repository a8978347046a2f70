#!/usr/bin/env bash
# Tests the Windows build (scripts/build-windows.sh first) under Wine, against the Linux board
# simulator: Wine maps a COM port to any Unix device through a link in its prefix
# (dosdevices/com7 -> the simulator's pseudo-terminal), so the Windows program talks to it through
# Windows' own serial API. Runs
#   1. the test executables cross-built for Windows, on Qt's offscreen platform;
#   2. the main window driven end to end (connect, read-back, safe apply, Save EEPROM, disconnect,
#      close) on Qt's windows platform under Xvfb, against a board on COM7 and one on COM12,
#      with the frames audited from the simulator's receive log;
#   3. velmarin.exe from the unpacked zip (no other DLL path): its install check, then a start
#      with a screenshot and a close.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
out="$repo/build-win"
cache="${VELMARIN_WIN_CACHE:-$HOME/.cache/velmarin-win}"
prefix="$cache/qt-6.4.2"
version=$(sed -n 's/^project(velmarin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="$out/Velmarin-$version-win64.zip"
if [ ! -f "$out/src/app/velmarin.exe" ] || [ ! -f "$zip" ]; then
  echo "test-windows: build first: scripts/build-windows.sh" >&2
  exit 1
fi

work="$out/test-run"
rm -rf "$work"
mkdir -p "$work/ports"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

display=""
for n in $(seq 91 99); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
# Every Wine program of this prefix, winepath and the offscreen runs included, shares the display
# of the prefix's first one: a server started without a display would keep every window hidden.
export DISPLAY="$display"
export WINEPREFIX="$out/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer prompts: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: preparing a Wine prefix"
  wineboot -i >/dev/null 2>&1
fi
wpath() { winepath -w "$1" 2>/dev/null; }
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH
WINEPATH="$(wpath "$prefix/bin");$(wpath "$gcc_dir");$(wpath /usr/x86_64-w64-mingw32/lib)"
qt_plugins="$(wpath "$prefix/plugins")"

# wine_run [--bare] SECONDS [NAME=VALUE...] EXE [ARGS...]: Wine keeps QT_* variables of the Unix
# side away from Windows programs (they would confuse a Windows Qt), so they are set inside, by
# cmd. --bare: without the DLL path to Qt and MinGW (the program must bring its own).
wine_run() {
  local path="$WINEPATH"
  if [ "$1" = --bare ]; then
    path=""
    shift
  fi
  local seconds="$1" sets=""
  shift
  while [[ "$1" == *=* ]]; do
    sets+="set $1&& "
    shift
  done
  local exe
  exe="$(wpath "$1")"
  shift
  WINEPATH="$path" timeout "$seconds" wine cmd /c "${sets}${exe} $*"
}

failures=()
run() { # NAME COMMAND...: runs one step, keeps its output in $work/NAME.log
  local name="$1"
  shift
  if "$@" >"$work/$name.log" 2>&1; then
    echo "ok    $name"
  else
    echo "FAIL  $name (log: $work/$name.log)"
    tail -n 25 "$work/$name.log" | sed 's/^/      /'
    failures+=("$name")
  fi
}

echo "test-windows: the test executables under Wine"
while IFS= read -r exe; do
  name=$(basename "$exe" .exe)
  [ "$name" = test_serial ] && continue
  run "$name" wine_run 900 QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$qt_plugins" "$exe" \
    --gtest_brief=1
done < <(find "$out/tests" -name 'test_*.exe' | sort)

sim="$repo/build-test/tools/boardsim/velmarin-boardsim"
if [ ! -x "$sim" ]; then
  sim="$repo/build-sim/tools/boardsim/velmarin-boardsim"
  if [ ! -x "$sim" ]; then
    echo "test-windows: building the board simulator (Linux)"
    ./scripts/install-deps.sh >/dev/null
    cmake -G Ninja -S . -B build-sim -DCMAKE_BUILD_TYPE=Release -DVELMARIN_BUILD_TESTS=OFF \
      -DVELMARIN_BUILD_BENCH=OFF >/dev/null
    cmake --build build-sim --target velmarin-boardsim >/dev/null
  fi
fi

start_board() { # COM: a simulated board whose pseudo-terminal Wine knows as COM<n>
  local com="$1" log="$work/sim_COM$1.log"
  "$sim" --port-dir "$work/ports" --com "$com" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q '^ready' "$log" 2>/dev/null && break; sleep 0.1; done
  local pty
  pty=$(awk -v c="COM$com" '$1 == c {print $2}' "$log")
  [ -n "$pty" ] || { echo "test-windows: the simulator did not start on COM$com" >&2; return 1; }
  ln -sfn "$pty" "$WINEPREFIX/dosdevices/com$com"
}

echo "test-windows: the main window end to end, through the Win32 serial API"
for com in 7 12; do
  start_board "$com"
  run "e2e_COM$com" wine_run 300 QT_PLUGIN_PATH="$qt_plugins" VELMARIN_E2E_COM="$com" \
    VELMARIN_E2E_RX="$(wpath "$work/ports/boardsim_COM${com}_rx.csv")" \
    "$out/tests/serial/test_serial.exe"
done

echo "test-windows: velmarin.exe from the zip"
unpacked="$work/unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
program_dir=$(dirname "$(find "$unpacked" -name velmarin.exe | head -n 1)")
# Only the program folder: whatever it loads must have come with it.
run install_check wine_run --bare 120 "$program_dir/velmarin.exe" --check-install
start_and_close() {
  (cd "$work" && WINEPATH="" timeout 120 wine "$program_dir/velmarin.exe") &
  local app=$!
  local id=""
  for _ in $(seq 60); do
    id=$(xdotool search --name "Velmarin v" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 1
  done
  [ -n "$id" ] || { echo "no main window"; return 1; }
  sleep 3
  import -window root "$out/screenshot-start.png"
  # What Windows does when the user closes the window: WM_CLOSE to its top-level windows.
  WINEPATH="" wine taskkill /im velmarin.exe
  wait "$app"
}
run start_and_close start_and_close

echo "test-windows: the installer"
setup="$out/Velmarin-$version-win64-setup.exe"
install_and_uninstall() {
  local installed="$WINEPREFIX/drive_c/Program Files/Velmarin"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmarin"
  rm -rf "$installed"
  WINEPATH="" timeout 300 wine "$setup" /S || return 1
  [ -f "$installed/velmarin.exe" ] || { echo "nothing installed"; return 1; }
  [ -f "$menu/Velmarin.lnk" ] || { echo "no Start-menu entry"; return 1; }
  WINEPATH="" timeout 120 wine cmd /c "C:\\Program Files\\Velmarin\\velmarin.exe" --check-install ||
    return 1
  WINEPATH="" timeout 300 wine "C:\\Program Files\\Velmarin\\Uninstall.exe" /S || return 1
  # The uninstaller finishes from a copy of itself in the temporary folder.
  for _ in $(seq 30); do [ -e "$installed" ] || break; sleep 1; done
  [ ! -e "$installed" ] || { echo "the uninstaller left $installed"; return 1; }
  [ ! -e "$menu/Velmarin.lnk" ] || { echo "the uninstaller left the Start-menu entry"; return 1; }
}
run installer install_and_uninstall

if [ ${#failures[@]} -gt 0 ]; then
  echo "test-windows: FAILED: ${failures[*]}"
  exit 1
fi
echo "test-windows: all passed"
