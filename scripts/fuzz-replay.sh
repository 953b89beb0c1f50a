#!/bin/bash
# Replays kept fuzz inputs, for `make test`.
#   fuzz-replay.sh FUZZER FOLDER...            runs FUZZER once over every file in the folders
#                                              (a missing folder has no inputs yet)
#   fuzz-replay.sh --check-folders FUZZ NAME...  fails when a folder under FUZZ/corpus or
#                                              FUZZ/regressions names none of the targets
set -euo pipefail

if [ "${1:-}" = --check-folders ]; then
    fuzz=$2
    shift 2
    status=0
    for folder in "$fuzz"/corpus/*/ "$fuzz"/regressions/*/; do
        [ -d "$folder" ] || continue
        name=$(basename "$folder")
        if ! printf '%s\n' "$@" | grep -qx -- "$name"; then
            echo "$folder: no fuzz target is called $name"
            status=1
        fi
    done
    exit $status
fi

fuzzer=$1
shift
inputs=()
for folder in "$@"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do
        inputs+=("$file")
    done < <(find "$folder" -type f ! -name '.*' -print0 | sort -z)
done
if [ ${#inputs[@]} -eq 0 ]; then
    echo "no inputs in $*"
    exit 0
fi
# Crash copies go to a scratch folder, not into the test's working folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Files only, no folders: libFuzzer runs each once and stops (no fuzzing), naming each one.
# The timeout only guards against a hang: the slowest input takes seconds on a busy machine.
"$fuzzer" -timeout=600 -artifact_prefix="$scratch/" "${inputs[@]}"
