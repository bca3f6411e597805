#!/usr/bin/env bash
# A real IPP Everywhere printer for tests: CUPS's own ippeveprinter (cups-ipp-utils) with the
# attributes of ipp-printer.conf (an A4 printer with two trays, tray-1 and tray-2, that
# advertises print-scaling), on a free port of the loopback, in its own folder, keeping every
# document it receives.
#
# Usage:
#   ipp-printer.sh start <dir> <name> [--print-seconds N]
#   ipp-printer.sh kill <dir>
#   ipp-printer.sh stop <dir>
#   ipp-printer.sh queue <spooler-dir> <queue> <printer-uri>
#
# start  Starts a private D-Bus system bus (ippeveprinter does not start without one, even with
#        DNS-SD off) and the printer named <name> below <dir>, and waits until it answers as
#        that printer. A job prints at once (ippeveprinter without a print command would
#        pretend for 5 to 15 s); with --print-seconds N it takes N seconds (a slow printer,
#        which a test can kill while it prints). The port is chosen at run time; one that another program takes first is
#        left for the next. Writes, and prints, shell assignments to <dir>/printer.env:
#          PRINTER_URI=ipp://127.0.0.1:<port>/ipp/print
#          PRINTER_JOBS=<dir>/jobs     the documents received, one file a job:
#                                      <job id>-<job name>.<format extension>, and
#                                      beside each an empty <job id>-<job name>.prn
#          PRINTER_LOG=<dir>/printer.log  every request with its attributes (ippeveprinter -vvv)
# kill   Kills the printer (SIGKILL): a printer that dies. Its D-Bus stays.
# stop   Kills the printer and its D-Bus. Stopping what is not running is not an error.
# queue  Adds to the private spooler of tests/support/spooler.sh in <spooler-dir> an IPP
#        Everywhere queue <queue> for the printer (lpadmin -m everywhere), accepting and
#        enabled, and waits for its PPD. CUPS 2.4's IPP backend sends the printer only the job
#        attributes it maps from the PPD and those the PPD names in cupsMandatory; the queue's
#        PPD gets `*cupsMandatory: "print-scaling"`, as README's printing section tells an
#        administrator to do, so that a job's print-scaling reaches the printer.
#
# Exit status: 0 on success; 2 for usage errors; 3 when no printer can run here (ippeveprinter
# or dbus-daemon missing, no IPv6 loopback: a test skips on 3); 1 for any other failure.
set -euo pipefail

usage() {
    sed -n '7,11p' "$0" >&2
    exit 2
}

[ $# -ge 2 ] || usage
command=$1
here=$(cd "$(dirname "$0")" && pwd)

find_tool() {
    local found
    found=$(PATH="$PATH:/usr/sbin:/sbin" command -v "$1" || true)
    [ -n "$found" ] || {
        echo "ipp-printer: $1 is not installed" >&2
        exit 3
    }
    echo "$found"
}

# Ends the process whose id is in pidfile, when its command line still names our folder.
end_process() {
    local pidfile=$1 mark=$2 pid
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    if [ -n "$pid" ] && grep -qF "$mark" "/proc/$pid/cmdline" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    fi
}

case "$command" in
start)
    [ $# -eq 3 ] || [ $# -eq 5 ] || usage
    dir=$2
    name=$3
    print_seconds=0
    if [ $# -eq 5 ]; then
        [ "$4" = --print-seconds ] || usage
        print_seconds=$5
    fi
    printer=$(find_tool ippeveprinter)
    dbus=$(find_tool dbus-daemon)
    ipptool=$(find_tool ipptool)
    ip -6 addr show dev lo 2>/dev/null | grep -q 'inet6 ::1/' || {
        echo "ipp-printer: no IPv6 loopback (ippeveprinter needs [::1])" >&2
        exit 3
    }
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    end_process "$dir/printer.pid" "$dir"
    end_process "$dir/dbus.pid" "$dir"
    rm -rf "$dir/jobs"
    mkdir -p "$dir/jobs"
    # ippeveprinter runs the command with the document's file name.
    printf '#!/bin/sh\nexec sleep %s\n' "$print_seconds" >"$dir/print"
    chmod 0755 "$dir/print"
    cat >"$dir/dbus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/dbus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
    <allow user="*"/>
  </policy>
</busconfig>
EOF
    rm -f "$dir/dbus.sock"
    setsid "$dbus" --config-file="$dir/dbus.conf" --nofork --nopidfile \
        </dev/null >"$dir/dbus.log" 2>&1 &
    echo $! >"$dir/dbus.pid"
    for _ in $(seq 1 200); do
        [ -S "$dir/dbus.sock" ] && break
        sleep 0.05
    done
    [ -S "$dir/dbus.sock" ] || {
        cat "$dir/dbus.log" >&2
        echo "ipp-printer: the D-Bus did not start" >&2
        exit 1
    }
    # A port nobody listens on now; should another program take it before the printer does,
    # the printer exits and the next port is tried.
    started=0
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        ss -Htln "sport = :$port" 2>/dev/null | grep -q . && continue
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/dbus.sock" setsid "$printer" -vvv -k \
            -c "$dir/print" -d "$dir/jobs" -p "$port" -r off -a "$here/ipp-printer.conf" "$name" \
            </dev/null >"$dir/printer.log" 2>&1 &
        pid=$!
        echo "$pid" >"$dir/printer.pid"
        uri="ipp://127.0.0.1:$port/ipp/print"
        for _ in $(seq 1 200); do
            kill -0 "$pid" 2>/dev/null || break
            # Answered by this printer, not another program on the port.
            if "$ipptool" -T 2 "$uri" -d name="$name" /dev/stdin <<'TEST' >/dev/null 2>&1; then
{
    OPERATION Get-Printer-Attributes
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR keyword requested-attributes printer-name
    STATUS successful-ok
    EXPECT printer-name WITH-VALUE "$name"
}
TEST
                started=1
                break
            fi
            sleep 0.05
        done
        [ "$started" = 1 ] && break
        end_process "$dir/printer.pid" "$dir"
    done
    [ "$started" = 1 ] || {
        cat "$dir/printer.log" >&2
        echo "ipp-printer: ippeveprinter did not start" >&2
        exit 1
    }
    {
        echo "PRINTER_URI=$uri"
        echo "PRINTER_JOBS=$dir/jobs"
        echo "PRINTER_LOG=$dir/printer.log"
    } | tee "$dir/printer.env"
    ;;
kill)
    dir=$(cd "$2" 2>/dev/null && pwd) || exit 0
    end_process "$dir/printer.pid" "$dir"
    ;;
stop)
    dir=$(cd "$2" 2>/dev/null && pwd) || exit 0
    end_process "$dir/printer.pid" "$dir"
    end_process "$dir/dbus.pid" "$dir"
    rm -f "$dir/dbus.sock"
    ;;
queue)
    [ $# -eq 4 ] || usage
    spooler=$(cd "$2" && pwd)
    queue=$3
    uri=$4
    lpadmin=$(find_tool lpadmin)
    socket="$spooler/cups.sock"
    ppd="$spooler/etc/ppd/$queue.ppd"
    rm -f "$ppd"
    # lpadmin warns that printer drivers are deprecated; the warning is expected.
    CUPS_SERVERROOT="$spooler/etc" "$lpadmin" -h "$socket" -p "$queue" -E -v "$uri" \
        -m everywhere >/dev/null 2>&1 || {
        echo "ipp-printer: cannot add the queue $queue" >&2
        exit 1
    }
    # cupsd asks the printer and writes the queue's PPD after lpadmin has returned.
    for _ in $(seq 1 400); do
        grep -q '^\*PaperDimension A4' "$ppd" 2>/dev/null && break
        sleep 0.05
    done
    grep -q '^\*PaperDimension A4' "$ppd" 2>/dev/null || {
        tail -n 5 "$spooler/log/error_log" >&2 2>/dev/null || true
        echo "ipp-printer: no PPD for $queue" >&2
        exit 1
    }
    edited="$spooler/$queue.ppd"
    { grep -v '^\*cupsMandatory' "$ppd"; echo '*cupsMandatory: "print-scaling"'; } >"$edited"
    CUPS_SERVERROOT="$spooler/etc" "$lpadmin" -h "$socket" -p "$queue" -P "$edited" \
        >/dev/null 2>&1 || {
        echo "ipp-printer: cannot set the PPD of $queue" >&2
        exit 1
    }
    rm -f "$edited"
    ;;
*) usage ;;
esac
