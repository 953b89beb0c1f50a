#!/bin/sh
# A player that will not start on its data folder (here a link that leads nowhere) says why in a
# window as well as on standard error: started from the desktop, it has no terminal.
set -eu
vorla="$1"
command -v xvfb-run >/dev/null 2>&1 || { echo "no xvfb-run"; exit 77; }
command -v xwininfo >/dev/null 2>&1 || { echo "no xwininfo"; exit 77; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
ln -s "$home/away/Vorla" "$home/Vorla"

# Waits until the player shows a window or ends, whichever comes first.
HOME="$home" XDG_DATA_HOME="$home" timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    "$1" 2>"$2/said" & player=$!
    while kill -0 $player 2>/dev/null; do
        if xwininfo -root -tree | grep -q "\"Vorla\""; then
            echo shown >"$2/window"
            kill $player
            break
        fi
        sleep 0.1
    done
    wait $player || true' sh "$vorla" "$home"

grep -q "can't be reached" "$home/said" || { echo "standard error: $(cat "$home/said")"; exit 1; }
[ -f "$home/window" ] || { echo "the player ended without a window saying why"; exit 1; }
[ ! -e "$home/away" ] || { echo "made where the link leads"; exit 1; }
echo "the refusal was shown and said on standard error"
