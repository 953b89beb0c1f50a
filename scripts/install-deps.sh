#!/bin/sh
# Installs the Debian packages the build, the tests and the player need, when any is missing
# (zenity is the Add card's file dialog; x11-utils and xfonts-base serve the tests of the
# error box).
set -eu

packages="
cmake ninja-build g++ clang libclang-rt-14-dev pkg-config make
libgtest-dev libgmock-dev
libsdl2-dev libfreetype-dev libpng-dev nlohmann-json3-dev zlib1g-dev libssl-dev libfmt-dev libicu-dev
libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
xvfb xauth x11-utils xfonts-base
zenity
"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $package" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
# sudo drops the environment, so the non-interactive front end goes through env on its far side.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
