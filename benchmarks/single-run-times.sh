#!/usr/bin/env bash
# The one-document run as the calling system starts it: one certificate and one statement to
# --pdf (headless), beside a bare Qt start and beside the older program that wrote its PDFs with
# Qt's own writer, run interleaved so that the machine's load falls on all alike. Prints the
# median user+system CPU, wall time and peak memory (maximum resident set size) of each, and
# the ratios of today's run to the others.
#
# Usage: benchmarks/single-run-times.sh [BUILD_DIR [RUNS [OLD_PROGRAM]]]
#        (defaults: build/default, 21, none)
# OLD_PROGRAM is the older build's ZediRararCY. Without it the ratios are taken to the figures
# recorded below (measured side by side on the development machine; CPU figures differ from
# machine to machine, so give the older build where the two can run side by side).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-21}
old=${3:-}
program=$build/ZediRararCY
bare=$build/benchmarks/bare_qt_start

# The Qt-writer program's medians: CPU ms, wall ms, peak kB (certificate, then statement), 41
# runs at a load average under 2.
recorded_certificate="74.9 185 30003"
recorded_statement="82.1 191 31232"

for f in "$program" "$bare" ${old:+"$old"}; do
    [ -x "$f" ] || { echo "single-run-times: $f is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME COMMAND...: one run; appends "cpu-ms wall-ms kilobytes" to $work/NAME. The CPU
# time is the kernel's account of the child in microseconds (time(1) gives hundredths of a
# second, a tenth of a run here).
measure() {
    local name=$1
    shift
    python3 - "$work/$name" "$work/err.txt" "$@" <<'EOF' || {
import os, sys, time
figures, errors, command = sys.argv[1], sys.argv[2], sys.argv[3:]
start = time.monotonic()
pid = os.fork()
if pid == 0:
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    os.dup2(os.open(errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 2)
    try:
        os.execvp(command[0], command)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
if status != 0:
    sys.exit(1)
with open(figures, "a") as out:
    out.write("%.1f %.0f %d\n" % ((usage.ru_utime + usage.ru_stime) * 1000, wall * 1000,
                                  usage.ru_maxrss))
EOF
        echo "single-run-times: $* failed:" >&2
        cat "$work/err.txt" >&2
        exit 1
    }
}

# document NAME PROGRAM SAMPLE: the classic call, one document to a PDF.
document() {
    local name=$1 binary=$2 sample=$3
    cp "$sample" "$work/job.dat"
    measure "$name" "$binary" --pdf "$work/out.pdf" "$work/job.dat"
    [ ! -e "$work/job.dat" ] || { echo "single-run-times: the data file was not deleted" >&2; exit 1; }
}

for _ in $(seq 1 "$runs"); do
    document certificate "$program" "$root/examples/certificate.dat"
    [ -z "$old" ] || document old-certificate "$old" "$root/examples/certificate.dat"
    measure bare "$bare"
    document statement "$program" "$root/examples/statement.dat"
    [ -z "$old" ] || document old-statement "$old" "$root/examples/statement.dat"
done
if [ -z "$old" ]; then
    echo "$recorded_certificate" >"$work/old-certificate"
    echo "$recorded_statement" >"$work/old-statement"
fi

column() { cut -d' ' -f"$2" "$work/$1" | median; }
report() {
    printf '%-42s CPU %5s ms  wall %5s ms  peak %6.1f MB\n' "$1" "$(column "$2" 1)" \
        "$(column "$2" 2)" "$(column "$2" 3 | awk '{ print $1 / 1024 }')"
}
ratio() {
    awk -v a="$(column "$1" "$3")" -v b="$(column "$2" "$3")" \
        'BEGIN { if (b > 0) printf "%5.2fx", a / b; else printf "    -" }'
}
ratios() {
    printf '%-42s CPU %s  wall %s  peak %s\n' "$1" "$(ratio "$2" "$3" 1)" "$(ratio "$2" "$3" 2)" \
        "$(ratio "$2" "$3" 3)"
}

echo "$runs runs each, interleaved, headless (medians):"
report "certificate to PDF" certificate
source=${old:+given}
source=${source:-recorded}
report "certificate, Qt-writer program ($source)" old-certificate
report "statement to PDF" statement
report "statement, Qt-writer program ($source)" old-statement
report "bare Qt start + 100 ms timer" bare
echo "ratios, today's run to:"
ratios "  the Qt-writer certificate" certificate old-certificate
ratios "  the Qt-writer statement" statement old-statement
ratios "  a bare Qt start (certificate)" certificate bare
ratios "  a bare Qt start (statement)" statement bare
