#!/bin/bash
# A fuzzing campaign: every target of fuzz/CMakeLists.txt runs for SECONDS from a scratch copy of
# its corpus and kept findings, a few targets at a time, then one line per target tells the
# inputs run, the coverage reached and the findings. The committed corpus is left as it is.
#
#   scripts/fuzz-run.sh [SECONDS] [TARGET...]     (make fuzz-run SECONDS=600)
#   scripts/fuzz-run.sh --report SECONDS [TARGET...]   the table again, from the last run
#
# FUZZ_JOBS targets run at once (default 2: the machine is shared). Everything goes under
# build/fuzz-run/TARGET/: corpus/ (the grown scratch corpus), findings/ (crashing, hanging
# and out-of-memory inputs) and log. To keep a finding, fix it and copy the file into
# fuzz/regressions/TARGET/ under a short name for the fault.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
report_only=false
if [ "${1:-}" = --report ]; then
    report_only=true
    shift
fi
seconds=${1:-600}
shift || true
jobs=${FUZZ_JOBS:-2}
fuzzers=${FUZZ_BUILD:-$root/build/sanitize}/fuzz
out=$root/build/fuzz-run

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -n 's/^vorla_fuzzer(\([A-Za-z0-9_-]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
fi
for target in "${targets[@]}"; do
    if [ ! -x "$fuzzers/$target" ]; then
        echo "$fuzzers/$target is not built (make fuzz)" >&2
        exit 1
    fi
done

run_one() {
    local target=$1
    local folder=$out/$target
    rm -rf "$folder"
    mkdir -p "$folder/corpus" "$folder/findings"
    for kept in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
        [ -d "$kept" ] && find "$kept" -type f ! -name '.*' -exec cp {} "$folder/corpus/" \;
    done
    # The NES machine runs whole frames of guest code and soon holds ~150,000 features; the
    # entropic schedule's bookkeeping over that many costs five inputs in six, so it fuzzes
    # with the plain schedule (which also reaches more coverage in the same time).
    local extra=()
    case $target in
    fuzz-nes-core) extra=(-entropic=0) ;;
    esac
    # Fork mode carries on past a finding, so one fault does not end the target's time.
    (cd "$folder" && "$fuzzers/$target" corpus "${extra[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix=findings/ \
        -print_final_stats=1 >log 2>&1) || true
}

if ! $report_only; then
    echo "fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time; logs in $out"
    running=0
    for target in "${targets[@]}"; do
        run_one "$target" &
        running=$((running + 1))
        if [ "$running" -ge "$jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
    done
    wait
fi

# One line naming the fault an input causes: the sanitizer's summary and the first frame in
# this project's code, found by running the input once more.
describe() {
    local output summary frame
    output=$(timeout 120 "$fuzzers/$1" -timeout=10 -rss_limit_mb=2048 "$2" 2>&1 || true)
    summary=$(grep -m1 '^SUMMARY: ' <<<"$output" | sed -E 's/^SUMMARY: //; s|[^ ]*\.\./\.\./||g')
    frame=$(grep -E '^ +#[0-9]+ ' <<<"$output" | grep -E '\.(cpp|h):[0-9]+' | grep -vE ' in (__|fuzzer::|std::)' | head -1 \
        | sed -E 's/^ +#[0-9]+ 0x[0-9a-f]+ in //; s|[^ ]*\.\./\.\./||g' || true)
    echo "${summary:-no fault on replay (fixed since, or it needs the inputs run before it)} | ${frame:-?}"
}

printf '\n%-26s %12s %8s %8s %8s %7s  %s\n' target inputs "inputs/s" cov ft corpus findings
kinds_report=""
total_kinds=0
for target in "${targets[@]}"; do
    folder=$out/$target
    # The last status line: "#RUNS: cov: C ft: F corp: N/... exec/s: E ..."
    line=$(grep -E '^#[0-9]+: cov: ' "$folder/log" | tail -1 || true)
    runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$line")
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")
    rate=$(( ${runs:-0} / (seconds > 0 ? seconds : 1) ))
    # Fork mode keeps every failing input, however often the same fault recurs: the kinds
    # are told apart by replaying each (the first 40).
    findings=$(find "$folder/findings" -type f | wc -l)
    kinds=0
    if [ "$findings" -gt 0 ]; then
        declare -A seen=()
        while IFS= read -r file; do
            kind=$(describe "$target" "$file")
            if [ -z "${seen[$kind]:-}" ]; then
                seen[$kind]=$file
                kinds=$((kinds + 1))
                kinds_report+="$target: $kind"$'\n'"    $file"$'\n'
            fi
        done < <(find "$folder/findings" -type f | sort | head -40)
        unset seen
    fi
    total_kinds=$((total_kinds + kinds))
    printf '%-26s %12s %8s %8s %8s %7s  %s\n' "$target" "${runs:-?}" "$rate" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
        "$([ "$findings" -gt 0 ] && echo "$findings inputs, $kinds kinds" || echo none)"
done
echo
if [ "$total_kinds" -gt 0 ]; then
    echo "findings, one input of each kind (replay with build/sanitize/fuzz/TARGET FILE):"
    printf '%s' "$kinds_report"
    exit 1
fi
echo "no findings"
