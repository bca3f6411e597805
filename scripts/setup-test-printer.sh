#!/usr/bin/env bash
# Sets up a local test printer for trying the program without a real one: a PDF printer
# (cups-pdf) on this machine's CUPS, started, enabled and accepting jobs, then says where its
# output lands. It becomes the default destination only where there is none, or with
# --default; a default it replaces is told, with the command that brings it back.
#
# Usage: scripts/setup-test-printer.sh [--default] [QUEUE]   (default queue name: ZediTestPDF)
#
# Needs cups-daemon, cups-client and printer-driver-cups-pdf (`make deps` installs them) and
# root for lpadmin (sudo is used when not run as root). Running it again is harmless. Remove
# the queue as root with `lpadmin -x ZediTestPDF`. Every step that fails says so, with the
# words of the tool that failed, and the script exits 1.
set -euo pipefail

make_default=no
if [ "${1-}" = --default ]; then
    make_default=yes
    shift
fi
queue=${1:-ZediTestPDF}
case "$queue" in
    *[!A-Za-z0-9_-]* | "") echo "setup-test-printer: a queue name of letters, digits, _ and -" >&2; exit 2 ;;
esac
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export PATH="$PATH:/usr/sbin:/sbin"

for tool in cupsd lpadmin lpstat cupsenable cupsaccept; do
    command -v "$tool" >/dev/null || {
        echo "setup-test-printer: $tool is missing; run make deps first" >&2
        exit 1
    }
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || { echo "setup-test-printer: $ppd is missing; run make deps first" >&2; exit 1; }

# step WHAT COMMAND...: runs the command quietly; when it fails, says that WHAT failed and what
# the command said, and ends the script. What it says goes to a file, not a pipe: a daemon it
# starts may keep its output open for ever.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
step() {
    local what=$1 status=0 words
    shift
    "$@" >"$said" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        words=$(cat "$said")
        echo "setup-test-printer: cannot $what: ${words:-$1 exited with status $status}" >&2
        exit 1
    fi
}

# Whether the scheduler answers. `lpstat -r` exits 0 whether it runs or not (only its words
# differ, and they are translated); listing the jobs fails when nobody answers.
scheduler_answers() { lpstat -o >/dev/null 2>&1; }

# The scheduler: started as this machine starts services, or by hand where nothing does (a
# container without an init system).
if ! scheduler_answers; then
    echo "setup-test-printer: the CUPS scheduler is not running; starting it"
    if [ -d /run/systemd/system ]; then
        step "start the CUPS scheduler (systemctl start cups)" $sudo systemctl start cups
    elif command -v service >/dev/null && [ -x /etc/init.d/cups ]; then
        step "start the CUPS scheduler (service cups start)" $sudo service cups start
    else
        step "make /run/cups for the CUPS scheduler" $sudo mkdir -p /run/cups
        step "start the CUPS scheduler (cupsd)" $sudo cupsd
    fi
    for _ in $(seq 100); do
        scheduler_answers && break
        sleep 0.1
    done
    scheduler_answers || {
        echo "setup-test-printer: the CUPS scheduler was started but does not answer after 10 s:" \
            "$(lpstat -o 2>&1 >/dev/null)" >&2
        exit 1
    }
fi

# lpadmin warns that printer drivers are deprecated even when it succeeds; the queue works all
# the same, so its words are shown only when it fails.
step "add the queue $queue" $sudo lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd"
step "enable $queue" $sudo cupsenable "$queue"
step "let $queue accept jobs" $sudo cupsaccept "$queue"

# lpstat's words are read as data here, in the untranslated locale.
default_destination() { LC_ALL=C lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p'; }
before=$(default_destination)
if [ -z "$before" ] || [ "$make_default" = yes ]; then
    step "make $queue the default destination" $sudo lpadmin -d "$queue"
    [ "$(default_destination)" = "$queue" ] || { echo "setup-test-printer: $queue did not become the default" >&2; exit 1; }
fi
LC_ALL=C lpstat -p "$queue" | grep -q enabled || { echo "setup-test-printer: $queue is not enabled" >&2; exit 1; }

# cups-pdf writes each job into the "Out" folder of its owner, ${HOME}/PDF unless changed.
out=$(sed -n 's/^Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)
out=${out:-'${HOME}/PDF'}
user=${SUDO_USER:-$(id -un)}
home=$(getent passwd "$user" | cut -d: -f6)
after=$(default_destination)
if [ "$after" = "$queue" ]; then
    echo "test printer $queue: ready and the default destination"
    if [ -n "$before" ] && [ "$before" != "$queue" ]; then
        echo "it replaces the default $before; to go back, as root: lpadmin -d $before"
    elif [ -z "$before" ]; then
        echo "there was no default before; to remove the queue again, as root: lpadmin -x $queue"
    fi
else
    echo "test printer $queue: ready; the default destination stays $after"
    echo "print to it with --printer $queue, or make it the default with: $0 --default $queue"
fi
echo "jobs of $user land as PDF files in ${out//'${HOME}'/$home}"
