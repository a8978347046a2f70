#!/usr/bin/env bash
# Cross-builds Velmarin for 64-bit Windows from this Debian machine and packages it:
#   build-win/Velmarin-<version>-win64.zip        the program folder (unpack, run velmarin.exe)
#   build-win/Velmarin-<version>-win64-setup.exe  an installer (Start menu, icon, uninstaller)
# Installs what is missing, builds the Windows Qt and libraries once per machine (about 35-45
# minutes on two cores; reused from ~/.cache/velmarin-win afterwards) and the program with its
# Windows test executables (scripts/test-windows.sh runs them under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"

./scripts/windows/install-deps.sh
./scripts/windows/build-toolchain.sh

cache="${VELMARIN_WIN_CACHE:-$HOME/.cache/velmarin-win}"
prefix="$cache/qt-6.4.2"
out="$repo/build-win"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -G Ninja -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DVELMARIN_WIN_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DVELMARIN_BUILD_BENCH=ON -DVELMARIN_BUILD_TESTS=ON "${launcher[@]}"
cmake --build "$out" -j "$(nproc)"
(cd "$out" && cpack -C Release)
version=$(sed -n 's/^project(velmarin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for f in "Velmarin-$version-win64.zip" "Velmarin-$version-win64.exe"; do
  [ -f "$out/$f" ] || { echo "build-windows: $out/$f is missing" >&2; exit 1; }
done
mv -f "$out/Velmarin-$version-win64.exe" "$out/Velmarin-$version-win64-setup.exe"
echo "build-windows: $out/Velmarin-$version-win64.zip and $out/Velmarin-$version-win64-setup.exe"
