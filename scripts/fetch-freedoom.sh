#!/bin/sh
# Unpacks Debian's Freedoom IWADs for the tests, outside the repository, into the folder given,
# else $VORLA_FREEDOOM_DIR, else ~/.cache/vorla/freedoom: where the build looks for them. The
# package is only downloaded and unpacked, never installed: installing it pulls in a game
# engine package.
#   scripts/fetch-freedoom.sh [FOLDER]
set -eu
target="${1:-${VORLA_FREEDOOM_DIR:-$HOME/.cache/vorla/freedoom}}"
if [ -s "$target/freedoom1.wad" ] && [ -s "$target/freedoom2.wad" ]; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get download freedoom); then
    # A fresh machine may have no package lists yet.
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    (cd "$work" && apt-get download freedoom)
fi
dpkg-deb -x "$work"/freedoom_*.deb "$work/unpacked"
mkdir -p "$target"
# Copied beside the target and renamed, so a cut copy is never taken for an IWAD.
for wad in freedoom1.wad freedoom2.wad; do
    cp "$work/unpacked/usr/share/games/doom/$wad" "$target/$wad.tmp"
    mv "$target/$wad.tmp" "$target/$wad"
done
echo "Freedoom IWADs in $target"
