#!/usr/bin/env bash
# Installs the Debian 12 packages Velmarin needs to build, run and test, skipping those already
# present. Works as root; uses sudo otherwise. With --fuzz also clang and its libFuzzer runtime
# (only the optional fuzz build needs them); with --a11y what scripts/a11y-check.sh needs.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-qpa-plugins qt6-translations-l10n
  libqcustomplot-dev libzip-dev
  # libzip-dev's CMake package names libzip's command-line tools and refuses to load without them
  zipcmp zipmerge ziptool
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool bc fonts-dejavu-core
  dpkg-dev
  clang-format
)

for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # scripts/a11y-check.sh: the program as a screen reader sees it
    --a11y) packages+=(at-spi2-core dbus gir1.2-atspi-2.0 python3-gi) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
