#!/usr/bin/env bash
# Times whole runs of the program (a certificate written to PDF, headless) beside a bare Qt
# process that starts, waits the same 100 ms timer and exits. Reports the median wall time and
# the median peak memory (maximum resident set size) of each.
#
# Usage: benchmarks/run-times.sh [BUILD_DIR [RUNS]]    (defaults: build/default, 15)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-15}
program=$build/ZediRararCY
bare=$build/benchmarks/bare_qt_start
sample=$root/examples/certificate.dat

for f in "$program" "$bare"; do
    [ -x "$f" ] || { echo "run-times: $f is not built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || "$root/scripts/install-deps.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Headless, as the tests and the demo run.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: one run; appends "milliseconds kilobytes" to $work/NAME.
measure() {
    local name=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
        echo "run-times: $* failed:" >&2
        cat "$work/err.txt" >&2
        exit 1
    }
    end=$(date +%s%N)
    local kb
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    echo "$(((end - start) / 1000000)) $kb" >>"$work/$name"
}

for _ in $(seq 1 "$runs"); do
    cp "$sample" "$work/job.dat"
    measure program "$program" --pdf "$work/out.pdf" "$work/job.dat"
    [ ! -e "$work/job.dat" ] || { echo "run-times: the data file was not deleted" >&2; exit 1; }
    measure bare "$bare"
done

report() {
    local label=$1 name=$2
    printf '%-34s median %4s ms   peak memory %5.1f MB\n' "$label" \
        "$(cut -d' ' -f1 "$work/$name" | median)" \
        "$(cut -d' ' -f2 "$work/$name" | median | awk '{ print $1 / 1024 }')"
}
echo "$runs runs each, headless:"
report "certificate to PDF (ZediRararCY)" program
report "bare Qt start + 100 ms timer" bare
