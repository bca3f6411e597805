#!/usr/bin/env bash
# Times batches written to PDF (headless): generated certificates and three-page statements,
# with one and two jobs, and the peak memory of a small and a large batch of the same documents.
#
# Usage: benchmarks/batch-times.sh [BUILD_DIR [CERTIFICATES [STATEMENTS]]]
#        (defaults: build/default, 10000, 2000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
certificates=${2:-10000}
statements=${3:-2000}
program=$build/ZediRararCY
[ -x "$program" ] || { echo "batch-times: $program is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || "$root/scripts/install-deps.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# A statement of three pages: the sample's customer record and enough lower-grid rows.
three_pages() {
    head -n 5 "$root/examples/statement.dat"
    grep -a -m 1 '^"3"' "$root/examples/statement.dat" | while IFS= read -r row; do
        for _ in $(seq 1 30); do printf '%s\n' "$row"; done
    done
}
three_pages >"$work/statement.dat"

# batch NAME SAMPLE COUNT JOBS: writes COUNT copies, runs the batch, prints the figures.
batch() {
    local name=$1 sample=$2 count=$3 jobs=$4 i
    rm -rf "$work/in" "$work/out"
    mkdir -p "$work/in"
    for ((i = 0; i < count; ++i)); do
        cp "$sample" "$work/in/d$i.dat"
        echo "$work/in/d$i.dat"
    done >"$work/list"
    /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        "$program" --jobs "$jobs" --pdf-dir "$work/out" --batch "$work/list" >"$work/results"
    local seconds kb done
    read -r seconds kb <"$work/time.txt"
    done=$(grep -c '"status": "done"' "$work/results" || true)
    [ "$done" -eq "$count" ] || { echo "batch-times: only $done of $count done" >&2; exit 1; }
    printf '%-44s %6d docs %7.2f s %8.0f docs/s  peak %6.1f MB\n' "$name (--jobs $jobs)" \
        "$count" "$seconds" "$(echo "$count / $seconds" | bc -l)" "$(echo "$kb / 1024" | bc -l)"
}

batch "certificates" "$root/examples/certificate.dat" "$certificates" 1
batch "certificates" "$root/examples/certificate.dat" "$certificates" 2
batch "three-page statements" "$work/statement.dat" "$statements" 2
batch "certificates, small batch for the memory" "$root/examples/certificate.dat" 100 2
