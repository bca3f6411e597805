#!/usr/bin/env bash
# Times a batch of e-statements sent to a private Postfix on loopback (STARTTLS, the PDFs
# encrypted) against --pdf-dir of the same list, with the same number of jobs; the goal is
# within twice the --pdf-dir time. Needs root (Postfix) and Debian's postfix.
#
# Usage: benchmarks/mail-times.sh [BUILD_DIR [DOCUMENTS [JOBS]]]
#        (defaults: build/default, 10000, 4)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
documents=${2:-10000}
jobs=${3:-4}
program=$build/ZediRararCY
[ -x "$program" ] || { echo "mail-times: $program is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'bash "$root/tests/support/postfix.sh" stop "$work/postfix"; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
chmod o+x "$work"  # Postfix's own user passes through to its queue
port=$(bash "$root/tests/support/postfix.sh" start "$work/postfix")

# Statements (one in three) and certificates, each to an address of its own.
make_documents() {
    /usr/bin/python3 - "$1" "$documents" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "list"), "w") as names:
    for i in range(count):
        f = ["x"] * 43
        f[0], f[6], f[9] = "1", "张三丰", "%07d" % i
        f[13], f[16] = "1101051949%07dX" % i, "c%07d@example.com" % i
        record = ",".join('"%s"' % v for v in f)
        kind = "1" if i % 3 == 0 else "0"
        path = os.path.join(folder, "d%07d.dat" % i)
        with open(path, "wb") as out:
            out.write(("%s\r\n0\r\n20240101\r\n20240131\r\n%s\r\n" % (kind, record)).encode("gbk"))
        names.write(path + "\n")
PY
}

cat >"$work/conf" <<CONF
[Mail]
server = smtp://127.0.0.1:$port
ca_file = $work/postfix/ca.pem
from = 澄屿基金 <statements@example.com>
subject = "{name}的{document}"
CONF

make_documents "$work/pdf"
/usr/bin/time -f '%e' -o "$work/pdf.time" \
    "$program" --jobs "$jobs" --pdf-dir "$work/out" --batch "$work/pdf/list" >/dev/null
make_documents "$work/mail"
/usr/bin/time -f '%e' -o "$work/mail.time" \
    "$program" --config "$work/conf" --email --jobs "$jobs" --results "$work/r.jsonl" \
    --batch "$work/mail/list" 2>/dev/null || true
sent=$(grep -c '"status": "sent"' "$work/r.jsonl" || true)
pdf=$(tail -n 1 "$work/pdf.time")
mail=$(tail -n 1 "$work/mail.time")
printf '%d documents, %d jobs: --pdf-dir %s s, --email %s s (%s sent), ratio %.2f\n' \
    "$documents" "$jobs" "$pdf" "$mail" "$sent" "$(echo "$mail / $pdf" | bc -l)"
