#!/usr/bin/env bash
# The sample generators write a batch in one command, its list on standard output, and the
# program takes that list as it stands.
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 examples/make_certificate_dat.py 5 "$work/jobs" >"$work/list"
python3 examples/make_statement_dat.py 3 "$work/jobs" >>"$work/list"
[ "$(wc -l <"$work/list")" -eq 8 ] || fail "the list has $(wc -l <"$work/list") lines, not 8"
[ "$(ls "$work/jobs" | wc -l)" -eq 8 ] || fail "$(ls "$work/jobs" | wc -l) files, not 8"
while read -r path; do
    [ -f "$path" ] || fail "the list names $path, which is not there"
    iconv -f GBK -t UTF-8 "$path" >/dev/null || fail "$path is not GBK"
done <"$work/list"
# Every document is its own customer's.
[ "$(md5sum "$work"/jobs/* | cut -d' ' -f1 | sort -u | wc -l)" -eq 8 ] ||
    fail "some generated jobs are the same"
# Without a count the bundled samples are written as they are in the repository.
cp examples/certificate.dat "$work/certificate.orig"
python3 examples/make_certificate_dat.py
cmp -s examples/certificate.dat "$work/certificate.orig" || fail "the sample certificate changed"
python3 examples/make_certificate_dat.py 0 "$work/none" 2>/dev/null && fail "a count of 0 was taken"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --pdf-dir "$work/pdf" --batch - \
    <"$work/list" >"$work/results" || status=$?
[ "$status" -eq 0 ] || fail "the batch exited $status: $(cat "$work/results")"
[ "$(grep -c '"status": "done"' "$work/results")" -eq 8 ] || fail "not all done: $(cat "$work/results")"
[ -f "$work/pdf/certificate-0005.pdf" ] && [ -f "$work/pdf/statement-0003.pdf" ] ||
    fail "PDFs missing: $(ls "$work/pdf")"
[ "$(ls "$work/jobs" | wc -l)" -eq 0 ] || fail "data files kept: $(ls "$work/jobs")"
echo "PASS"
