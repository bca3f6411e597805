#!/usr/bin/env bash
# Times a month-end of generated certificates written to PDF over 1, 2 and 3 "hosts" with GNU
# parallel (tests/support/local-ssh.sh runs each share on this machine), each share a batch with
# its own results file, against one plain batch of the whole list, and shows the start-up cost
# of a share (one batch of a single certificate). Also a plain batch with and without --results.
#
# Usage: benchmarks/month-end-hosts.sh [BUILD_DIR [CERTIFICATES [BLOCK_LINES [JOBS]]]]
#        (defaults: build/default, 12000, 2000, 2: documents of a share worked on at once)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
certificates=${2:-12000}
block=${3:-2000}
jobs=${4:-2}
program=$build/ZediRararCY
[ -x "$program" ] || { echo "month-end-hosts: $program is not built" >&2; exit 1; }
command -v parallel >/dev/null && command -v jq >/dev/null || "$root/scripts/install-deps.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen HOME=$work
export ZEDI_PROGRAM=$program PARALLEL_SSH=$root/tests/support/local-ssh.sh
export LOCAL_SSH_GROUPS=$work/groups BLOCK_LINES=$block
mkdir -p "$LOCAL_SSH_GROUPS"

fresh() {
    rm -rf "$work/in" "$work/out" "$work/results"
    python3 "$root/examples/make_certificate_dat.py" "$1" "$work/in" >"$work/list"
}

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

report() {  # NAME SECONDS COUNT
    printf '%-34s %8.2f s %8.0f documents/s\n' "$1" "$2" "$(echo "$3 / $2" | bc -l)"
}

fresh 1
t=$(seconds "$program" --results "$work/r1.jsonl" --pdf-dir "$work/out" --batch "$work/list")
printf '%-34s %8.2f s\n' "start-up of a share (1 document)" "$t"

for results in no yes; do
    fresh "$certificates"
    extra=()
    [ "$results" = yes ] && extra=(--results "$work/plain.jsonl")
    rm -f "$work/plain.jsonl"
    t=$(seconds "$program" --jobs "$((jobs * 3))" "${extra[@]}" --pdf-dir "$work/out" \
        --batch "$work/list")
    report "one batch, --results $results" "$t" "$certificates"
done

for hosts in 1 2 3; do
    fresh "$certificates"
    list=$(for h in $(seq 1 "$hosts"); do printf '1/h%s,' "$h"; done)
    t=$(seconds "$root/scripts/month-end-parallel.sh" "${list%,}" "$work/list" "$work/out" \
        "$work/results" --jobs "$jobs")
    report "parallel, $hosts host(s), --jobs $jobs" "$t" "$certificates"
done
