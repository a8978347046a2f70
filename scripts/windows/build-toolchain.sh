#!/usr/bin/env bash
# Builds, once per machine, what the Windows build links against: Qt 6.4.2 base for
# x86_64-w64-mingw32 (Debian's host Qt tools of the same version run its moc/rcc/uic), then zlib,
# libzip and QCustomPlot against it. Everything comes from Debian source packages; the result lives
# in $VELMARIN_WIN_CACHE (default ~/.cache/velmarin-win) and is reused while its stamp matches.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
cache="${VELMARIN_WIN_CACHE:-$HOME/.cache/velmarin-win}"
prefix="$cache/qt-6.4.2"
toolchain="$repo/cmake/mingw-w64.cmake"
jobs="${VELMARIN_WIN_JOBS:-$(nproc)}"
# Bumped whenever what goes into the prefix changes, so an old cache is rebuilt, not trusted.
stamp_text="velmarin-win toolchain 3: qtbase 6.4.2, zlib, libzip, qcustomplot"

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp_text" ]; then
  echo "build-toolchain: reusing $prefix"
  exit 0
fi

src="$cache/src"
build="$cache/build"
mkdir -p "$src" "$build" "$prefix"
start=$(date +%s)

source_dir() { # PACKAGE GLOB: fetches the Debian source once, prints the unpacked folder
  local pkg="$1" glob="$2"
  if ! compgen -G "$src/$pkg/$glob" >/dev/null; then
    rm -rf "${src:?}/$pkg"
    "$here/fetch-source.sh" "$pkg" "$src/$pkg"
  fi
  compgen -G "$src/$pkg/$glob" | head -n 1
}

cmake_cross() { # SOURCE BUILD [ARGS...]
  local s="$1" b="$2"
  shift 2
  cmake -G Ninja -S "$s" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMARIN_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
}

qt_src=$(source_dir qt6-base 'qtbase-everywhere-src-6.4.2')
# With OpenGL off, 6.4.2 still lets "dynamic OpenGL" on, and the windows platform plugin then
# names OpenGL classes that were never built. Those lines only matter with OpenGL.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$qt_src/src/plugins/platforms/windows/qwindowswindow.cpp"
if [ ! -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] ||
  [ ! -f "$prefix/plugins/platforms/qwindows.dll" ]; then
  # Tablet input is off: Debian's source leaves out the tablet header the windows plugin needs,
  # and the program has no use for a pen. SQL, OpenGL, D-Bus and OpenSSL are not used either.
  cmake_cross "$qt_src" "$build/qtbase" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_dbus=OFF -DINPUT_openssl=no -DFEATURE_tabletevent=OFF
fi

# zlib and libzip are linked into the program statically: it ships no DLL beyond Qt's and
# MinGW's run-time.
# Only zlib's static library: Debian's source leaves out the resource file of its DLL.
zlib_src=$(source_dir zlib 'zlib-*')
cmake -G Ninja -S "$zlib_src" -B "$build/zlib" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build/zlib" --target zlibstatic --parallel "$jobs"
cp "$build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_src/zlib.h" "$build/zlib/zconf.h" "$prefix/include/"

libzip_src=$(source_dir libzip 'libzip-*')
cmake_cross "$libzip_src" "$build/libzip" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF \
  -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="$prefix/include"

qcp_src=$(source_dir qcustomplot 'qcustomplot-*')
# Debian's own patches make the header build with Qt 6 (the namespace's meta-object).
if [ ! -f "$qcp_src/.debian-patched" ]; then
  tar -xf "$(ls "$src"/qcustomplot/qcustomplot_*.debian.tar.*)" -C "$qcp_src"
  while read -r patch; do
    [ -n "$patch" ] && patch -d "$qcp_src" -p1 --forward <"$qcp_src/debian/patches/$patch"
  done <"$qcp_src/debian/patches/series"
  touch "$qcp_src/.debian-patched"
fi
cmake_cross "$here/qcustomplot" "$build/qcustomplot" -DQCP_SOURCE_DIR="$qcp_src"

# Qt's own Polish texts: data from Debian's qt6-translations-l10n, the same on every system.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_*.qm "$prefix/translations/"

echo "$stamp_text" >"$prefix/.complete"
echo "build-toolchain: done in $(($(date +%s) - start)) s, installed in $prefix"
