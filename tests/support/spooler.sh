#!/usr/bin/env bash
# A private CUPS spooler for tests: its own cupsd with its own configuration, spool, cache, logs
# and a local socket, so the system's /etc/cups and a system cupsd (running or not) are left
# alone. It listens on no network port.
#
# Usage:
#   spooler.sh start <dir> [--no-printer | --no-default] [--max-jobs N]
#                          [--max-jobs-per-printer N] [--max-jobs-per-user N] [--no-history]
#                          [--max-events N]
#   spooler.sh restart <dir>
#   spooler.sh stop <dir>
#
# start  Creates <dir> if needed, writes the configuration below it, starts cupsd as root and
#        waits until it answers. Unless told otherwise it adds a PDF printer (cups-pdf) named
#        "PDF", accepting and enabled, and makes it the default destination.
#          --no-printer  the spooler runs but has no queue at all
#          --no-default  the "PDF" queue exists but no default destination is set
#          --max-jobs N  the spooler keeps at most N active jobs (cupsd's MaxJobs); past it a
#                        new job is refused with client-error-not-possible
#          --max-jobs-per-printer N, --max-jobs-per-user N  the same for one queue's jobs
#                        (MaxJobsPerPrinter) or one user's (MaxJobsPerUser)
#          --no-history  the spooler forgets a job as soon as it has ended
#                        (PreserveJobHistory No)
#          --max-events N  the spooler keeps at most N notices for each subscriber (cupsd's
#                        MaxEvents); with 0 it keeps none: every notice is lost
#        Besides the system's backends the spooler knows "zedi-fail", a device that takes the
#        job and then fails with "ERROR: the paper jammed" and exit status 1: a queue made with
#          lpadmin -h "$CUPS_SERVER" -p Jam -E -v zedi-fail:/ -P <ppd> \
#              -o printer-error-policy=abort-job
#        ends every job aborted once the spooler has accepted it. "zedi-null" is a device that
#        takes every job and prints it nowhere: its jobs complete and leave no file.
#        "zedi-log" is such a device that takes a moment (0.05 s) for each job and then writes
#        the job's id as a line of <dir>/log/printed: every run of a job, so a job that cupsd
#        runs again after a restart is there twice.
#        Prints, and writes to <dir>/spooler.env (`set -a; . <dir>/spooler.env; set +a` exports
#        them), shell assignments:
#          CUPS_SERVER=<dir>/cups.sock   set this in the environment of the program or test;
#                                        libcups then talks to this spooler only
#          CUPS_SERVERROOT=<dir>/etc     also set it: the client then reads no system
#                                        client.conf or lpoptions (a default printer set there)
#          SPOOLER_QUEUE=PDF             the queue name ("" with --no-printer)
#          SPOOLER_PDF_DIR=<path>        where cups-pdf writes root's jobs. The cups-pdf backend
#                                        always reads /etc/cups/cups-pdf.conf (and logs to
#                                        /var/log/cups), so this is its "Out" directory for the
#                                        job's owner: /root/PDF for root by default.
#        Printed files are named <job name>-job_<job id>.pdf, blanks and punctuation of the name
#        replaced by "_" (Chinese is kept). Job ids start at 1 with every start and jobs of other
#        spoolers land in the same folder, so find yours by a unique job name, and delete it.
#        Keep <dir> short: <dir>/cups.sock must fit in a socket address (100 characters).
#        Queue state can be changed with the usual tools pointed at the socket, e.g.
#          cupsreject -h "$CUPS_SERVER" PDF      cupsdisable -h "$CUPS_SERVER" PDF
#        Wait for a job by its state, not for the file (the file appears before the job ends):
#          lpstat -h "$CUPS_SERVER" -W not-completed -o PDF   (empty once all are done)
# restart Stops the cupsd started for <dir> (SIGTERM: it writes its jobs away) and starts it
#        again on the same configuration and spool, keeping its queues and unfinished jobs;
#        waits until it answers.
# stop   Stops the cupsd started for <dir> and waits until it has exited. Stopping a spooler
#        that is not running is not an error.
#
# Exit status: 0 on success; 2 for usage errors; 3 when no private spooler can run here (cupsd
# or cups-pdf not installed, not root: a test skips on 3); 1 for any other failure (the cupsd
# error log is printed).
set -euo pipefail

usage() {
    sed -n '5,10p' "$0" >&2
    exit 2
}

[ $# -ge 2 ] || usage
command=$1
dir=$2
shift 2

find_tool() {
    local name=$1 found
    found=$(PATH="$PATH:/usr/sbin:/sbin" command -v "$name" || true)
    [ -n "$found" ] || {
        echo "spooler: $name is not installed" >&2
        exit 3
    }
    echo "$found"
}

stop_spooler() {
    local pidfile="$dir/cupsd.pid" pid
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    # Only the cupsd this directory started: its command line names our configuration.
    if [ -n "$pid" ] && grep -qF "$dir/etc/cupsd.conf" "/proc/$pid/cmdline" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 200); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null || true
            while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
        fi
    fi
    rm -f "$dir/cups.sock"
}

# Starts cupsd on the configuration below $dir and waits until it answers on $socket.
launch_cupsd() {
    local cupsd lpstat
    cupsd=$(find_tool cupsd)
    lpstat=$(find_tool lpstat)
    # cupsd -f stays in the foreground; detach it from our standard streams so callers that
    # read our output do not wait for it.
    setsid "$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/cupsd.pid"
    ready=0
    for _ in $(seq 1 400); do
        kill -0 "$pid" 2>/dev/null || fail "cupsd exited at start"
        if [ -S "$socket" ] && "$lpstat" -h "$socket" -r >/dev/null 2>&1; then
            ready=1
            break
        fi
        sleep 0.05
    done
    [ "$ready" = 1 ] || fail "cupsd did not answer on $socket"
}

fail() {
    echo "spooler: $1" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop_spooler
    exit 1
}

if [ "$command" = stop ]; then
    dir=$(cd "$dir" 2>/dev/null && pwd) || exit 0
    stop_spooler
    exit 0
fi
if [ "$command" = restart ]; then
    dir=$(cd "$dir" 2>/dev/null && pwd) || usage
    [ -f "$dir/etc/cupsd.conf" ] || usage
    socket="$dir/cups.sock"
    stop_spooler
    launch_cupsd
    exit 0
fi
[ "$command" = start ] || usage

queue=PDF
make_default=1
max_jobs=
max_jobs_per_printer=
max_jobs_per_user=
max_events=
history=Yes
while [ $# -gt 0 ]; do
    case "$1" in
    --no-printer) queue= ;;
    --no-default) make_default=0 ;;
    --no-history) history=No ;;
    --max-jobs)
        [ $# -ge 2 ] || usage
        max_jobs=$2
        shift
        ;;
    --max-jobs-per-printer)
        [ $# -ge 2 ] || usage
        max_jobs_per_printer=$2
        shift
        ;;
    --max-events)
        [ $# -ge 2 ] || usage
        max_events=$2
        shift
        ;;
    --max-jobs-per-user)
        [ $# -ge 2 ] || usage
        max_jobs_per_user=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done

if [ "$(id -u)" -ne 0 ]; then
    echo "spooler: a private cupsd needs root" >&2
    exit 3
fi
cupsd=$(find_tool cupsd)
lpadmin=$(find_tool lpadmin)
lpstat=$(find_tool lpstat)
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ -n "$queue" ] && { [ ! -f /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; }; then
    echo "spooler: printer-driver-cups-pdf is not installed" >&2
    exit 3
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
socket="$dir/cups.sock"
# A local socket path must fit in sockaddr_un.
if [ ${#socket} -gt 100 ]; then
    echo "spooler: $socket is too long for a socket path; use a shorter directory" >&2
    exit 1
fi
stop_spooler

# Filters run as the unprivileged lp user and must reach the spool below this directory.
chmod 0755 "$dir"
rm -rf "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin"
mkdir -p "$dir/etc/ppd" "$dir/etc/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log"
chmod 0755 "$dir/etc" "$dir/cache" "$dir/state" "$dir/log"

# The spooler's own programs: the system's filters and backends, and one failing device.
system_bin=/usr/lib/cups
mkdir -p "$dir/bin/backend"
chmod 0755 "$dir/bin" "$dir/bin/backend"
for entry in "$system_bin"/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/bin/"
done
for entry in "$system_bin"/backend/*; do
    ln -s "$entry" "$dir/bin/backend/"
done
cat >"$dir/bin/backend/zedi-fail" <<'BACKEND'
#!/bin/sh
# Asked for its devices (no arguments): it has none to offer.
[ $# -eq 0 ] && exit 0
cat >/dev/null
echo "ERROR: the paper jammed" >&2
exit 1
BACKEND
chmod 0755 "$dir/bin/backend/zedi-fail"
cat >"$dir/bin/backend/zedi-null" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && exit 0
cat >/dev/null
exit 0
BACKEND
chmod 0755 "$dir/bin/backend/zedi-null"
cat >"$dir/bin/backend/zedi-log" <<BACKEND
#!/bin/sh
[ \$# -eq 0 ] && exit 0
cat >/dev/null
sleep 0.05
echo "\$1" >>"$dir/log/printed"
exit 0
BACKEND
# Run as root (a backend only its owner may run), so that it can write below the log folder.
chmod 0700 "$dir/bin/backend/zedi-log"
chgrp lp "$dir/spool" "$dir/spool/tmp" 2>/dev/null || true
chmod 0710 "$dir/spool"
chmod 1770 "$dir/spool/tmp"

cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
SystemGroup root
User lp
Group lp
EOF

cat >"$dir/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $socket
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
MaxLogSize 0
PreserveJobHistory $history
${max_jobs:+MaxJobs $max_jobs}
${max_jobs_per_printer:+MaxJobsPerPrinter $max_jobs_per_printer}
${max_jobs_per_user:+MaxJobsPerUser $max_jobs_per_user}
${max_events:+MaxEvents $max_events}
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

launch_cupsd

if [ -n "$queue" ]; then
    # lpadmin warns that printer drivers are deprecated; the warning is expected.
    "$lpadmin" -h "$socket" -p "$queue" -E -v cups-pdf:/ -P "$ppd" \
        -o TitlePref=1 -o Label=2 >/dev/null 2>&1 || fail "cannot add the $queue queue"
    if [ "$make_default" = 1 ]; then
        "$lpadmin" -h "$socket" -d "$queue" >/dev/null 2>&1 || fail "cannot make $queue the default"
    fi
fi

# Where cups-pdf puts our (root's) jobs: the Out setting of its system configuration.
out='${HOME}/PDF'
if [ -r /etc/cups/cups-pdf.conf ]; then
    configured=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | tail -n 1)
    [ -n "$configured" ] && out=$configured
fi
user=$(id -un)
home=$(getent passwd "$user" | cut -d: -f6)
out=${out//'${HOME}'/$home}
out=${out//'${USER}'/$user}

{
    echo "CUPS_SERVER=$socket"
    echo "CUPS_SERVERROOT=$dir/etc"
    echo "SPOOLER_QUEUE=$queue"
    echo "SPOOLER_PDF_DIR=$out"
} | tee "$dir/spooler.env"
