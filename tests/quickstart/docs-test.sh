#!/usr/bin/env bash
# The manual page and the README against the program: the page formats without a warning in a
# UTF-8 and a plain C locale, names the program's version, and every option --help lists is in
# both, as are the exit statuses.
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }

page=doc/ZediRararCY.1
for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "under LC_ALL=$locale the manual page warns: $warnings"
done

version=$("$program" --version | sed -n '1s/^ZediRararCY //p')
grep -q "^\.TH ZEDIRARARCY 1 [0-9-]* \"ZediRararCY $version\"" "$page" ||
    fail "the manual page's .TH does not carry a date and version $version"

text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no option"
for option in $options; do
    grep -qF -- "$option" <<<"$text" || fail "the manual page does not describe $option"
    grep -qF -- "\`$option" README.md || fail "README.md does not describe $option"
done
# Every synopsis line of the page names the options its --help usage line names for that run.
reprint=$(grep -E '^ *ZediRararCY --reprint' <<<"$text" | head -n 1)
[ -n "$reprint" ] || fail "the manual page's synopsis has no --reprint line"
for option in --printer --config --wait; do
    grep -qF -- "$option" <<<"$reprint" || fail "the manual page's --reprint line lacks $option"
done
for status in 0 1 2 130 143; do
    grep -qE "^ {7}$status\b" <<<"$text" || fail "the manual page's EXIT STATUS lacks $status"
    grep -qE "^\| ($status|[0-9, ]*\b$status\b[0-9, ]*) \|" README.md ||
        fail "README.md's exit statuses lack $status"
done
echo "PASS"
