#!/usr/bin/env bash
# scripts/setup-test-printer.sh against a private spooler (CUPS_SERVER points every CUPS tool
# there), case by case: the scheduler running, stopped (the script starts it), the queue
# already there (nothing changes), a scheduler that does not start and a queue lpadmin refuses
# (the script says what failed, in the failing tool's words). Where the queue was set up, it
# exists, is enabled, accepting and the default, and the program then prints on it without
# being told where. A default that was there stays, unless --default asks to replace it.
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

# The machine's ways of starting the scheduler (systemctl, service, cupsd by hand) stand in for
# the private spooler's start, so the script starts that one and never the system's. Each start
# is counted in $work/starts; with $work/start-fails there, a start fails as systemd's does.
mkdir -p "$work/bin"
cat >"$work/bin/start-scheduler" <<EOF
#!/usr/bin/env bash
echo "\$(basename "\$0") \$*" >>"$work/starts"
if [ -e "$work/start-fails" ]; then
    echo "Job for cups.service failed because the control process exited with error code." >&2
    exit 1
fi
PATH="$PATH" exec "$root/tests/support/spooler.sh" start "$work/s" --no-printer >/dev/null
EOF
chmod 0755 "$work/bin/start-scheduler"
for name in systemctl service cupsd; do
    ln -s start-scheduler "$work/bin/$name"
done
setup() { PATH="$work/bin:$PATH" "$root/scripts/setup-test-printer.sh" "$@"; }
starts() { if [ -e "$work/starts" ]; then wc -l <"$work/starts"; else echo 0; fi; }
stop_scheduler() { "$root/tests/support/spooler.sh" stop "$work/s" >/dev/null; }

# The queue is there as the README says, and the only one.
check_queue() (
    export LC_ALL=C
    queue=$1
    [ "$(lpstat -d)" = "system default destination: $queue" ] || fail "not the default: $(lpstat -d)"
    lpstat -p "$queue" | grep -q "enabled" || fail "$queue is not enabled"
    lpstat -a "$queue" | grep -q "accepting requests" || fail "$queue does not accept jobs"
    [ "$(lpstat -v | grep -c .)" -eq 1 ] || fail "more than one queue: $(lpstat -v)"
)

# case NAME QUEUE BEFORE EXIT STARTS SAYS: BEFORE sets the scene (a function name or "-"); the
# script is then run for QUEUE and must exit EXIT, have started the scheduler STARTS times, and
# on failure say SAYS (an extended regular expression) on standard error.
long_name=$(printf 'a%.0s' $(seq 200))
cases=(
    "SchedulerRunning|QuickStart|-|0|0|"
    "SchedulerStopped|QuickStart|stop_scheduler|0|1|"
    "QueueAlreadyThere|QuickStart|-|0|0|"
    "LpadminRefusesTheQueue|$long_name|-|1|0|^setup-test-printer: cannot add the queue a+: lpadmin.+"
    "SchedulerDoesNotStart|QuickStart|stop_scheduler_for_good|1|1|^setup-test-printer: cannot start the CUPS scheduler \(.*\): Job for cups.service failed"
)
stop_scheduler_for_good() {
    stop_scheduler
    touch "$work/start-fails"
}
for entry in "${cases[@]}"; do
    IFS='|' read -r name queue before exit_status start_count says <<<"$entry"
    rm -f "$work/starts" "$work/start-fails"
    [ "$before" = - ] || "$before"
    status=0
    setup "$queue" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$exit_status" ] ||
        fail "$name: exited $status, not $exit_status: $(cat "$work/out" "$work/err")"
    [ "$(starts)" -eq "$start_count" ] || fail "$name: the scheduler was started $(starts) times"
    if [ "$exit_status" -eq 0 ]; then
        grep -q "^test printer $queue: ready and the default destination$" "$work/out" ||
            fail "$name: it says: $(cat "$work/out")"
        grep -q "^jobs of .* land as PDF files in /" "$work/out" ||
            fail "$name: no output folder in: $(cat "$work/out")"
        [ ! -s "$work/err" ] || fail "$name: standard error holds: $(cat "$work/err")"
        check_queue "$queue"
    else
        grep -qE "$says" "$work/err" || fail "$name: standard error holds: $(cat "$work/err")"
    fi
done
# The failed start left the scheduler stopped: started again for what follows.
"$root/tests/support/spooler.sh" start "$work/s" --no-printer >/dev/null
set -a
. "$work/s/spooler.env"
set +a
setup QuickStart >/dev/null || fail "the set-up after a restart failed"

setup 'bad name;x' >/dev/null 2>&1 && fail "a bad queue name was taken"

# A default that is there already stays unless asked; taking it over says how to go back.
lpadmin -p Other -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 ||
    fail "cannot add the queue Other"
lpadmin -d Other || fail "cannot make Other the default"
setup QuickStart >"$work/out" 2>"$work/err" || fail "set-up beside a default: $(cat "$work/err")"
[ "$(LC_ALL=C lpstat -d)" = "system default destination: Other" ] || fail "the default was taken"
grep -q "^test printer QuickStart: ready; the default destination stays Other$" "$work/out" ||
    fail "it says: $(cat "$work/out")"
grep -q -- "--printer QuickStart" "$work/out" || fail "no word of --printer: $(cat "$work/out")"
setup --default QuickStart >"$work/out" 2>"$work/err" || fail "--default: $(cat "$work/err")"
[ "$(LC_ALL=C lpstat -d)" = "system default destination: QuickStart" ] || fail "not made the default"
grep -q "^it replaces the default Other; to go back, as root: lpadmin -d Other$" "$work/out" ||
    fail "it says: $(cat "$work/out")"

cp examples/certificate.dat "$work/job.dat"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$work/job.dat" || fail "printing exited $?"
[ ! -e "$work/job.dat" ] || fail "the data file was kept"
LC_ALL=C lpstat -W all -o QuickStart | grep -q "^QuickStart-1 " || fail "no job reached QuickStart"
echo "PASS"
