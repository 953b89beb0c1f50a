#!/bin/bash
# Remakes fuzz/corpus/TARGET for every target of fuzz/CMakeLists.txt (or those named): each
# target writes its own seeds in its own input format (VORLA_FUZZ_SEEDS). Run after a change
# to a format or a harness, then commit the folders. `make fuzz-seeds` builds first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
fuzzers=${FUZZ_BUILD:-$root/build/sanitize}/fuzz
if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -n 's/^vorla_fuzzer(\([A-Za-z0-9_-]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
fi
for target in "${targets[@]}"; do
    rm -rf "$root/fuzz/corpus/$target"
    # -runs=0: a target that makes no seeds just runs the empty input and stops.
    VORLA_FUZZ_SEEDS="$root/fuzz/corpus/$target" "$fuzzers/$target" -runs=0 >/dev/null 2>&1 || {
        echo "$target failed while making its seeds" >&2
        exit 1
    }
    echo "$target: $(find "$root/fuzz/corpus/$target" -type f 2>/dev/null | wc -l) seeds"
done
