#!/bin/sh
# Opens the real window under a virtual X server, lets it draw frames, closes it through the
# test hook and checks the exit code and what the close left in the data folder.
set -eu
vorla="$1"
command -v xvfb-run >/dev/null 2>&1 || { echo "no xvfb-run"; exit 77; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data="$home/Vorla"

status=0
# A guard against a hang only: the close comes after twenty frames, however slow they are.
HOME="$home" XDG_DATA_HOME="$home" VORLA_CLOSE_AFTER_FRAMES=20 \
    timeout 1200 xvfb-run -a -s "-screen 0 1280x800x24" "$vorla" || status=$?
if [ "$status" -ne 0 ]; then
    echo "vorla ended with $status"
    exit 1
fi

expect() {
    actual=$(cat "$data/$1" 2>/dev/null || echo "(missing)")
    if [ "$actual" != "$2" ]; then
        echo "$1: expected $2, got $actual"
        exit 1
    fi
}
expect library.json '[]'
expect builtin-history.json '[["doom-shareware",0,0]]'
[ -f "$data/settings.json" ] || { echo "settings.json missing"; exit 1; }
echo "window opened, drew frames and closed; data folder saved"
