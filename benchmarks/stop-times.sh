#!/usr/bin/env bash
# Times how soon a printed batch ends on SIGTERM while it waits for the spooler: from the
# signal to the exit, in two waits the batch cannot shorten itself, a spooler that takes the
# connection and never answers and a stopped queue whose jobs the batch follows (--wait).
# Reports the median and the slowest of each; the batch is meant to end within a second.
#
# Usage: benchmarks/stop-times.sh [BUILD_DIR [RUNS]]    (defaults: build/default, 5)
# The followed jobs need a private spooler (tests/support/spooler.sh: root, cupsd, cups-pdf);
# without one that half is left out.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-5}
program=$build/ZediRararCY
[ -x "$program" ] || { echo "stop-times: $program is not built" >&2; exit 1; }
# The batches run in a folder of their own.
program=$(cd "$build" && pwd)/ZediRararCY
command -v python3 >/dev/null || { echo "stop-times: python3 is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/zst.XXXXXX)
spooler_dir=$work/s
frozen=
cleanup() {
    [ -z "$frozen" ] || kill -TERM "$frozen" 2>/dev/null || true
    "$root/tests/support/spooler.sh" stop "$spooler_dir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Waits until the command succeeds, at most 60 s.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

batch_of_three() {
    rm -rf "$work/jobs"
    mkdir -p "$work/jobs"
    for i in 1 2 3; do
        cp "$root/examples/certificate.dat" "$work/jobs/c$i.dat"
        echo "c$i.dat"
    done >"$work/jobs/list"
}

# stop_after_signal NAME: sends SIGTERM to $batch, waits for its end and appends the
# milliseconds from the signal to the exit to $work/NAME.
stop_after_signal() {
    local name=$1 start end status=0
    start=$(date +%s%N)
    kill -TERM "$batch"
    wait "$batch" || status=$?
    end=$(date +%s%N)
    [ "$status" -eq 143 ] || { echo "stop-times: the batch exited $status, not 143" >&2; exit 1; }
    echo $(((end - start) / 1000000)) >>"$work/$name"
}

# A socket that listens and never accepts: the connection completes and no answer comes. It
# marks the moment a client waits on it.
frozen_spooler() {
    exec python3 -c '
import select, signal, socket, sys
listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listening.bind(sys.argv[1])
listening.listen(128)
select.select([listening], [], [])
open(sys.argv[2], "w").close()
signal.pause()
' "$1" "$2"
}

for _ in $(seq 1 "$runs"); do
    batch_of_three
    rm -f "$work/frozen.sock" "$work/connected"
    frozen_spooler "$work/frozen.sock" "$work/connected" &
    frozen=$!
    wait_until test -S "$work/frozen.sock"
    (cd "$work/jobs" && exec env CUPS_SERVER="$work/frozen.sock" "$program" --batch list \
        >/dev/null 2>&1) &
    batch=$!
    wait_until test -e "$work/connected" || { echo "stop-times: no connection came" >&2; exit 1; }
    stop_after_signal frozen
    kill -TERM "$frozen"
    wait "$frozen" || true
    frozen=
done

spooler=1
"$root/tests/support/spooler.sh" start "$spooler_dir" >"$work/spooler.out" 2>&1 || {
    [ $? -eq 3 ] || { cat "$work/spooler.out" >&2; exit 1; }
    spooler=0
}
if [ "$spooler" = 1 ]; then
    set -a
    . "$spooler_dir/spooler.env"
    set +a
    cupsdisable -h "$CUPS_SERVER" PDF
    three_jobs() { [ "$(lpstat -h "$CUPS_SERVER" -o PDF | grep -c .)" -ge 3 ]; }
    for _ in $(seq 1 "$runs"); do
        batch_of_three
        (cd "$work/jobs" && exec "$program" --wait --batch list >/dev/null 2>&1) &
        batch=$!
        wait_until three_jobs || { echo "stop-times: the jobs did not reach the spooler" >&2; exit 1; }
        stop_after_signal followed
        cancel -h "$CUPS_SERVER" -a PDF
    done
fi

report() {
    local label=$1 name=$2
    printf '%-46s median %5s ms   slowest %5s ms\n' "$label" \
        "$(median <"$work/$name")" "$(sort -n "$work/$name" | tail -1)"
}
echo "$runs runs each, SIGTERM to exit, $(basename "$build") build:"
report "batch waiting for a spooler that never answers" frozen
if [ "$spooler" = 1 ]; then
    report "batch following jobs on a stopped queue" followed
else
    echo "batch following jobs on a stopped queue       left out: no private spooler here"
fi
