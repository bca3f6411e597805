#!/usr/bin/env bash
# Counts the documents a killed waiting batch leaves printed twice once it has been run again
# until done: ROUNDS times a batch of DOCUMENTS certificates (--wait --results) is SIGKILLed at a
# random moment, then run again with the same results file until it exits 0. Per round it
# counts the spooler's completed jobs beyond one a document (a job a kill left half-sent never
# prints: cupsd drops it, so it is counted apart), and the documents without exactly one
# "done" line; at the end the totals, and where the kills fell (how many jobs were out then).
#
# Usage: benchmarks/rerun-duplicates.sh [BUILD_DIR [ROUNDS [DOCUMENTS [KILL_WITHIN]]]]
#        (defaults: build/default, 30, 20, 8: the kill falls between 0.3 and 8 s after the
#        start; 3 puts most kills among the submissions). Needs a private spooler (tests/support/spooler.sh:
#        root, cupsd, cups-pdf); its queue "Null" takes every job and prints it nowhere.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${2:-30}
documents=${3:-20}
kill_within=${4:-8}
program=$(cd "$build" && pwd)/ZediRararCY
[ -x "$program" ] || { echo "rerun-duplicates: $program is not built" >&2; exit 1; }
command -v python3 >/dev/null || { echo "rerun-duplicates: python3 is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/zrd.XXXXXX)
# The spooler's filters and backends run as lp and must reach its folder below this one.
chmod 0755 "$work"
spooler_dir=$work/s
cleanup() {
    "$root/tests/support/spooler.sh" stop "$spooler_dir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

total_duplicates=0
total_bad_lines=0
total_reruns=0
for round in $(seq 1 "$rounds"); do
    status=0
    # A spooler of its own each round: cupsd lists no more than 500 jobs, and keeps no more than
    # MaxJobs, so the counts of a long series would miss jobs.
    "$root/tests/support/spooler.sh" start "$spooler_dir" --no-printer --max-jobs 0 >/dev/null ||
        status=$?
    [ "$status" -eq 0 ] || { echo "rerun-duplicates: no private spooler here" >&2; exit 1; }
    set -a
    . "$spooler_dir/spooler.env"
    set +a
    lpadmin -h "$CUPS_SERVER" -p Null -E -v zedi-null:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
        >/dev/null 2>&1
    # The jobs the spooler has completed (paper out), one a line; and every job it knows.
    job_count() { lpstat -h "$CUPS_SERVER" -W completed -o Null | wc -l; }
    all_jobs() { lpstat -h "$CUPS_SERVER" -W all -o Null | wc -l; }
    rm -rf "$work/r"
    mkdir -p "$work/r"
    python3 "$root/examples/make_certificate_dat.py" "$documents" "$work/r/data" >"$work/r/list"
    before=$(job_count)
    before_all=$(all_jobs)
    args=(--wait --jobs 2 --printer Null --results "$work/r/results.jsonl" --batch "$work/r/list")
    "$program" "${args[@]}" >/dev/null 2>&1 &
    batch=$!
    # Anywhere in the run: before the first job, among the submissions, while jobs end.
    sleep "$(python3 -c "import random; print(random.uniform(0.3, $kill_within))")"
    kill -KILL "$batch" 2>/dev/null || true
    wait "$batch" 2>/dev/null || true
    at_kill=$(($(all_jobs) - before_all))
    reruns=0
    until "$program" "${args[@]}" >/dev/null 2>"$work/r/err"; do
        reruns=$((reruns + 1))
        [ "$reruns" -lt 5 ] || { echo "rerun-duplicates: round $round not done" >&2; cat "$work/r/err" >&2; exit 1; }
    done
    total_reruns=$((total_reruns + reruns + 1))
    # The jobs still pending at the end are half-sent ones a kill left: counted apart.
    jobs=$(($(job_count) - before))
    others=$(($(all_jobs) - before_all - jobs))
    duplicates=$((jobs - documents))
    bad=$(python3 - "$work/r/results.jsonl" "$documents" <<'PY'
import json, sys, collections
done = collections.Counter()
for line in open(sys.argv[1]):
    line = line.strip()
    if line:
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if record["status"] == "done":
            done[record["data"]] += 1
print(int(sys.argv[2]) - sum(1 for count in done.values() if count == 1))
PY
)
    total_duplicates=$((total_duplicates + duplicates))
    total_bad_lines=$((total_bad_lines + bad))
    echo "round $round: jobs out at the kill $at_kill, completed $jobs, not completed $others, printed twice $duplicates, documents without exactly one done line $bad"
done
echo "rounds $rounds, documents $((rounds * documents)), runs after the kills $total_reruns"
echo "printed twice: $total_duplicates; documents without exactly one done line: $total_bad_lines"
