#!/usr/bin/env bash
# Sets up a local test printer for trying the program without a real one: a PDF printer
# (cups-pdf) on this machine's CUPS, started, enabled, accepting jobs and made the default
# destination, then says where its output lands.
#
# Usage: scripts/setup-test-printer.sh [QUEUE]     (default queue name: ZediTestPDF)
#
# Needs cups-daemon, cups-client and printer-driver-cups-pdf (`make deps` installs them) and
# root for lpadmin (sudo is used when not run as root). Running it again is harmless. Remove
# the queue with `sudo lpadmin -x ZediTestPDF`.
set -euo pipefail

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

# The spooler: started as this machine starts services, or by hand where nothing does (a
# container without an init system).
if ! lpstat -r >/dev/null 2>&1; then
    if [ -d /run/systemd/system ]; then
        $sudo systemctl start cups
    elif command -v service >/dev/null && [ -x /etc/init.d/cups ]; then
        $sudo service cups start >/dev/null
    else
        $sudo mkdir -p /run/cups
        $sudo cupsd
    fi
    for _ in $(seq 50); do
        lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    lpstat -r >/dev/null 2>&1 || { echo "setup-test-printer: CUPS did not start" >&2; exit 1; }
fi

# CUPS warns that printer drivers are deprecated; the queue works all the same.
$sudo lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null
$sudo cupsenable "$queue"
$sudo cupsaccept "$queue"
$sudo lpadmin -d "$queue"

default=$(lpstat -d | sed -n 's/^system default destination: //p')
[ "$default" = "$queue" ] || { echo "setup-test-printer: $queue did not become the default" >&2; exit 1; }
lpstat -p "$queue" | grep -q enabled || { echo "setup-test-printer: $queue is not enabled" >&2; exit 1; }

# cups-pdf writes each job into the "Out" folder of its owner, ${HOME}/PDF unless changed.
out=$(sed -n 's/^Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)
out=${out:-'${HOME}/PDF'}
user=${SUDO_USER:-$(id -un)}
home=$(getent passwd "$user" | cut -d: -f6)
echo "test printer $queue: ready and the default destination"
echo "jobs of $user land as PDF files in ${out//'${HOME}'/$home}"
