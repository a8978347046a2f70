#!/usr/bin/env bash
# Fetches and unpacks one Debian source package into DEST without touching the machine's apt
# sources: a private apt state folder holds the deb-src entry and the package lists.
# Usage: fetch-source.sh PACKAGE DEST
set -euo pipefail
pkg="$1"
dest="$2"
state="${VELMARIN_WIN_CACHE:-$HOME/.cache/velmarin-win}/apt-state"
mkdir -p "$state/lists/partial" "$dest"
if [ ! -f "$state/sources.list" ]; then
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" >"$state/sources.list"
fi
opts=(-o "Dir::Etc::SourceList=$state/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$state/lists" -o Debug::NoLocking=1)
if [ -z "$(ls -A "$state/lists" | grep -v partial || true)" ]; then
  apt-get "${opts[@]}" update >&2
fi
cd "$dest"
apt-get "${opts[@]}" source --download-only "$pkg" >&2
orig=$(ls ./*.orig.tar.* | head -n 1)
tar -xf "$orig"
