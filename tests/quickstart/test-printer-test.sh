#!/usr/bin/env bash
# scripts/setup-test-printer.sh against a private spooler (CUPS_SERVER points every CUPS tool
# there): the queue exists, is enabled, accepting and the default, a second run changes
# nothing, and the program then prints on it without being told where.
set -euo pipefail
program=$1
root=$(pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d /tmp/zqs.XXXXXX)
status=0
"$root/tests/support/spooler.sh" start "$work/s" --no-printer >/dev/null || status=$?
if [ "$status" -eq 3 ]; then
    rm -rf "$work"
    echo "SKIP: no private spooler here (cupsd and cups-pdf, as root)"
    exit 77
fi
trap '"$root/tests/support/spooler.sh" stop "$work/s" >/dev/null; rm -rf "$work"' EXIT
[ "$status" -eq 0 ] || fail "the private spooler did not start"
set -a
. "$work/s/spooler.env"
set +a

queue=QuickStart
for run in first second; do
    told=$("$root/scripts/setup-test-printer.sh" "$queue") || fail "the $run run failed"
    grep -q "^test printer $queue: ready and the default destination$" <<<"$told" ||
        fail "the $run run says: $told"
    grep -q "^jobs of .* land as PDF files in /" <<<"$told" || fail "no output folder in: $told"
done
[ "$(lpstat -d)" = "system default destination: $queue" ] || fail "not the default: $(lpstat -d)"
lpstat -p "$queue" | grep -q "enabled" || fail "$queue is not enabled"
lpstat -a "$queue" | grep -q "accepting requests" || fail "$queue does not accept jobs"
[ "$(lpstat -v | grep -c .)" -eq 1 ] || fail "a second run added a queue: $(lpstat -v)"

"$root/scripts/setup-test-printer.sh" 'bad name;x' >/dev/null 2>&1 && fail "a bad queue name was taken"

cp examples/certificate.dat "$work/job.dat"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$work/job.dat" || fail "printing exited $?"
[ ! -e "$work/job.dat" ] || fail "the data file was kept"
lpstat -W all -o "$queue" | grep -q "^$queue-1 " || fail "no job reached $queue"
echo "PASS"
