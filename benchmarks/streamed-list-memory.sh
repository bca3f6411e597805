#!/usr/bin/env bash
# Peak memory of a batch reading its list from a pipe, for several list lengths: a streamed list
# keeps only the documents under way and the checks against earlier lines, so the peak should
# grow far slower than the list (300,000 lines are meant to stay under 150 MB). Every line names
# a data file that is not there, so the lines cost what the list costs, not what a document does;
# a few real certificates among them show the documents are still done.
#
# Usage: benchmarks/streamed-list-memory.sh [BUILD_DIR [LINES...]]
#        (defaults: build/default, 1000 100000 300000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
shift || true
[ $# -gt 0 ] || set -- 1000 100000 300000
program=$build/ZediRararCY
[ -x "$program" ] || { echo "streamed-list-memory: $program is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

for lines in "$@"; do
    rm -rf "$work/out" "$work/data"
    : >"$work/err"
    mkdir -p "$work/data"
    for i in 1 2 3; do
        cp "$root/examples/certificate.dat" "$work/data/real$i.dat"
    done
    # Paths as a month-end list has them: a folder per day, the customer's account in the name.
    awk -v count="$lines" -v dir="$work/data" 'BEGIN {
        for (i = 0; i < count; ++i) {
            if (i % 100000 == 50) print dir "/real" (int(i / 100000) + 1) ".dat"
            printf "%s/2026-11-%02d/certificate-8800%08d.dat\n", dir, i % 30 + 1, i
        }
    }' >"$work/list"
    # A pipe, not the file: the list arrives as it is read.
    set +e
    cat "$work/list" | /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        "$program" --pdf-dir "$work/out" --batch - >"$work/results" 2>"$work/err"
    status=$?
    set -e
    read -r seconds kb < <(tail -n 1 "$work/time.txt")
    told=$(wc -l <"$work/results")
    done=$(grep -c '"status": "done"' "$work/results" || true)
    printf '%8d lines (exit %d, %d told, %d done): %7.2f s, peak %7.1f MB\n' \
        "$lines" "$status" "$told" "$done" "$seconds" "$(echo "$kb / 1024" | bc -l)"
done
