#!/usr/bin/env bash
# Load run: prints COUNT documents in a row through a private spooler, one process each, as the
# calling system does, then checks that every job arrived, every data file went, and that no
# process or temporary file was left behind. Not part of the normal test run.
#
# Usage: tests/load/run-load.sh [COUNT]        (default 1000)
#   ZEDI_PROGRAM  the program to run (default build/default/ZediRararCY)
# Needs root, cupsd and cups-pdf (tests/support/spooler.sh); exits 3 when they are missing.
# The queue is stopped, so the jobs are held in the private spool and no document reaches the
# printer's output folder; the spooler and its spool are removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
count=${1:-1000}
program=${ZEDI_PROGRAM:-$root/build/default/ZediRararCY}
spooler_script=$root/tests/support/spooler.sh

[ -x "$program" ] || { echo "load: $program not built" >&2; exit 1; }

work=$(mktemp -d /tmp/zedi-load-XXXXXX)
spool=$work/cups
jobs=$work/jobs
tmp=$work/tmp
mkdir -p "$jobs" "$tmp"
cleanup() {
    bash "$spooler_script" stop "$spool" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

set +e
# Held jobs count against the spooler's limit of active jobs (500 unless told otherwise): the
# spooler starts without one.
bash "$spooler_script" start "$spool" --max-jobs 0 >/dev/null
status=$?
set -e
[ "$status" -eq 0 ] || exit "$status"
export CUPS_SERVER=$spool/cups.sock
cupsdisable -h "$CUPS_SERVER" PDF

# The two samples by turns.
for i in $(seq 1 "$count"); do
    if [ $((i % 2)) -eq 0 ]; then
        cp "$root/examples/statement.dat" "$jobs/job-$i.dat"
    else
        cp "$root/examples/certificate.dat" "$jobs/job-$i.dat"
    fi
done
tmp_before=$(ls -A /tmp | grep -E 'qt_temp|ZediRararCY' | sort || true)

failed=0
start=$(date +%s.%N)
for i in $(seq 1 "$count"); do
    if ! TMPDIR=$tmp "$program" "$jobs/job-$i.dat" 2>>"$work/errors.log"; then
        failed=$((failed + 1))
    fi
done
end=$(date +%s.%N)

queued=$(lpstat -h "$CUPS_SERVER" -o PDF 2>/dev/null | wc -l)
spooled=$(find "$spool/spool" -maxdepth 1 -name 'd*' | wc -l)
left_data=$(find "$jobs" -mindepth 1 | wc -l)
left_tmp=$(find "$tmp" -mindepth 1 | wc -l)
tmp_after=$(ls -A /tmp | grep -E 'qt_temp|ZediRararCY' | sort || true)
new_tmp=$(comm -13 <(echo "$tmp_before") <(echo "$tmp_after") | grep -c . || true)
left_processes=$(pgrep -f "$jobs/" | wc -l || true)

elapsed=$(echo "$end - $start" | bc -l)
printf 'documents        %d (%d failed)\n' "$count" "$failed"
printf 'elapsed          %.1f s, %.1f ms a document\n' "$elapsed" \
    "$(echo "$elapsed * 1000 / $count" | bc -l)"
printf 'jobs held        %d (spool files %d)\n' "$queued" "$spooled"
printf 'data files left  %d\n' "$left_data"
printf 'temporary files  %d in TMPDIR, %d new in /tmp\n' "$left_tmp" "$new_tmp"
printf 'processes left   %d\n' "$left_processes"
if [ -s "$work/errors.log" ]; then
    echo "first errors:"
    head -n 5 "$work/errors.log"
fi

[ "$failed" -eq 0 ] && [ "$queued" -eq "$count" ] && [ "$spooled" -eq "$count" ] &&
    [ "$left_data" -eq 0 ] && [ "$left_tmp" -eq 0 ] && [ "$new_tmp" -eq 0 ] &&
    [ "$left_processes" -eq 0 ] || { echo "load run FAILED" >&2; exit 1; }
echo "load run passed"
