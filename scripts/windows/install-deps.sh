#!/usr/bin/env bash
# The Debian 12 packages the Windows build and its tests under Wine need, installed when missing.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix qt6-base-dev-tools qt6-translations-l10n googletest
  cmake ninja-build nsis zip unzip xz-utils dpkg-dev ccache
  wine wine64 xvfb xauth xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "windows/install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
