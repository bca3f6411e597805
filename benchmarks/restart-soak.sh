#!/usr/bin/env bash
# Soaks printed batches in spooler restarts: batches of DOCS certificates run one after the
# other under `--wait --results` to a private cupsd whose device logs every job it runs, while
# cupsd is restarted (SIGTERM, started again) RESTARTS times at random moments. Each batch's
# result lines are held against the device's log: a document reported failed whose job the
# device ran, and one reported done whose job it never ran, are the faults counted (both
# should be 0). Also times one single run against a frozen cupsd (SIGSTOP) with
# `spooler_wait=5`: it should give up after about 5 s, not several times that.
#
# Usage: benchmarks/restart-soak.sh [BUILD_DIR [RESTARTS [DOCS]]]
#        (defaults: build/default, 20, 120)
# Needs a private spooler (tests/support/spooler.sh: root, cupsd, cups-pdf) and python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
restarts=${2:-20}
docs=${3:-120}
program=$(cd "$build" && pwd)/ZediRararCY
[ -x "$program" ] || { echo "restart-soak: $program is not built" >&2; exit 1; }
command -v python3 >/dev/null || { echo "restart-soak: python3 is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/zrs.XXXXXX)
# Filters run as the lp user: they must reach the spooler's folder below it.
chmod 0755 "$work"
spooler_dir=$work/s
cleanup() {
    [ -z "${cupsd_pid:-}" ] || kill -CONT "$cupsd_pid" 2>/dev/null || true
    "$root/tests/support/spooler.sh" stop "$spooler_dir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

status=0
"$root/tests/support/spooler.sh" start "$spooler_dir" >/dev/null || status=$?
[ "$status" -eq 0 ] || { echo "restart-soak: no private spooler here" >&2; exit 1; }
set -a
. "$spooler_dir/spooler.env"
set +a
lpadmin -h "$CUPS_SERVER" -p Q -E -v zedi-log:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    2>/dev/null

new_batch() {
    rm -rf "$work/jobs"
    mkdir -p "$work/jobs"
    for i in $(seq 1 "$docs"); do
        cp "$root/examples/certificate.dat" "$work/jobs/c$i.dat"
        echo "c$i.dat"
    done >"$work/jobs/list"
    printf '[General]\nmax_queued_jobs=8\n' >"$work/jobs/office.conf"
}

done_total=0 failed_total=0 unknown_total=0 failed_printed=0 done_unprinted=0 batches=0
exits=""
while [ "$restarts" -gt 0 ]; do
    new_batch
    batches=$((batches + 1))
    (cd "$work/jobs" && exec "$program" --printer Q --config office.conf --wait \
        --results r.jsonl --batch list >/dev/null 2>"$work/err") &
    batch=$!
    # Restarts at random moments while this batch runs: 0.5 to 3 s apart.
    while kill -0 "$batch" 2>/dev/null && [ "$restarts" -gt 0 ]; do
        sleep "$(python3 -c 'import random; print(round(random.uniform(0.5, 3.0), 2))')"
        kill -0 "$batch" 2>/dev/null || break
        "$root/tests/support/spooler.sh" restart "$spooler_dir" >/dev/null
        restarts=$((restarts - 1))
    done
    code=0
    wait "$batch" || code=$?
    exits="$exits $code"
    read -r d f u fp du < <(python3 - "$work/jobs/r.jsonl" "$spooler_dir/log/printed" <<'EOF'
import json, sys
printed = set()
try:
    printed = {int(l) for l in open(sys.argv[2]) if l.strip()}
except FileNotFoundError:
    pass
d = f = u = fp = du = 0
for line in open(sys.argv[1]):
    r = json.loads(line)
    job = r.get("job")
    if r["status"] == "done":
        d += 1
        du += job not in printed
    elif r["status"] == "failed":
        f += 1
        fp += job in printed
    else:
        u += 1
print(d, f, u, fp, du)
EOF
    )
    done_total=$((done_total + d)) failed_total=$((failed_total + f))
    unknown_total=$((unknown_total + u))
    failed_printed=$((failed_printed + fp)) done_unprinted=$((done_unprinted + du))
done

echo "restart-soak: $batches batches of $docs, ${2:-20} restarts; exit statuses:$exits"
echo "restart-soak: done $done_total, failed $failed_total, other $unknown_total"
echo "restart-soak: failed but run by the device: $failed_printed; done but never run: $done_unprinted"

# One single run against a frozen cupsd.
printf '[General]\nspooler_wait=5\n' >"$work/frozen.conf"
cp "$root/examples/certificate.dat" "$work/one.dat"
cupsd_pid=$(cat "$spooler_dir/cupsd.pid")
kill -STOP "$cupsd_pid"
start=$(date +%s%N)
code=0
"$program" --printer Q --config "$work/frozen.conf" "$work/one.dat" 2>"$work/err" || code=$?
end=$(date +%s%N)
kill -CONT "$cupsd_pid"
cupsd_pid=
echo "restart-soak: a single run against a frozen cupsd (spooler_wait=5): exit $code after" \
    "$(((end - start) / 1000000)) ms: $(head -c 200 "$work/err")"
