#!/bin/sh
# Unpacks Debian's Freedoom IWADs for the tests, outside the repository. The package is only
# downloaded and unpacked, never installed: installing it pulls in a game engine package.
set -eu
target="${1:-$HOME/.cache/vorla/freedoom}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download freedoom)
dpkg-deb -x "$work"/freedoom_*.deb "$work/unpacked"
mkdir -p "$target"
cp "$work"/unpacked/usr/share/games/doom/freedoom1.wad "$work"/unpacked/usr/share/games/doom/freedoom2.wad "$target"/
echo "Freedoom IWADs in $target"
