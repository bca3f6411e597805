#!/usr/bin/env bash
# Measures the window exactly-once leaves: a batch by e-mail with --results, killed (SIGKILL)
# at a random moment, then run again to its end, RUNS times, against the scripted mail server.
# Tells for every round how many messages went twice (each with the same Message-ID) and
# whether any address got none; the rounds with a duplicate over the rounds run is the share
# of kills that landed between a server's 250 and its "sent" line on the disk.
#
# Usage: benchmarks/mail-kills.sh [BUILD_DIR [RUNS [DOCUMENTS]]]   (defaults: build/default, 30, 20)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
runs=${2:-30}
documents=${3:-20}
program=$build/ZediRararCY
[ -x "$program" ] || { echo "mail-kills: $program is not built" >&2; exit 1; }
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

duplicates_total=0 missing_total=0
for ((round = 1; round <= runs; ++round)); do
    rm -rf "$work/round" && mkdir -p "$work/round/server"
    cd "$work/round"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
        -addext subjectAltName=IP:127.0.0.1 -keyout server/key.pem -out server/cert.pem 2>/dev/null
    /usr/bin/python3 "$root/tests/support/smtp_server.py" --folder server \
        --cert server/cert.pem --key server/key.pem &
    server=$!
    while [ ! -f server/port ]; do sleep 0.05; done
    printf '[Mail]\nserver = smtp://127.0.0.1:%s\nca_file = server/cert.pem\nfrom = s@example.com\n' \
        "$(cat server/port)" >conf
    /usr/bin/python3 - "$documents" <<'PY'
import sys
with open("list", "w") as names:
    for i in range(int(sys.argv[1])):
        f = ["x"] * 43
        f[0], f[9], f[13], f[16] = "1", "%07d" % i, "1101051949%07dX" % i, "c%04d@example.com" % i
        with open("d%04d.dat" % i, "wb") as out:
            out.write(("0\r\n0\r\n20240101\r\n20240131\r\n%s\r\n" % ",".join('"%s"' % v for v in f)).encode("gbk"))
        names.write("d%04d.dat\n" % i)
PY
    "$program" --config conf --email --jobs 2 --results r.jsonl --batch list >/dev/null 2>&1 &
    batch=$!
    sleep "$(awk -v salt="$RANDOM" 'BEGIN { srand(salt); printf "%.3f", rand() * 1.5 }')"
    kill -KILL "$batch" 2>/dev/null || true
    wait "$batch" 2>/dev/null || true
    "$program" --config conf --email --jobs 2 --results r.jsonl --batch list >/dev/null 2>&1 || true
    kill "$server"; wait "$server" 2>/dev/null || true; server=""
    # Recipients and Message-IDs of what the server queued.
    report=$(/usr/bin/python3 - "$documents" <<'PY'
import collections, email, glob, sys
seen = collections.defaultdict(set)
count = collections.Counter()
for path in glob.glob("server/mail/*.eml"):
    with open(path, "rb") as f:
        m = email.message_from_binary_file(f)
    count[m["To"]] += 1
    seen[m["To"]].add(m["Message-ID"])
twice = sum(1 for n in count.values() if n > 1)
ids = all(len(v) == 1 for v in seen.values())
missing = int(sys.argv[1]) - len(count)
print(twice, missing, "same-id" if ids else "DIFFERENT-IDS")
PY
)
    read -r twice missing ids <<<"$report"
    echo "round $round: $twice sent twice ($ids), $missing missing"
    duplicates_total=$((duplicates_total + (twice > 0 ? 1 : 0)))
    missing_total=$((missing_total + missing))
    cd "$work"
done
echo "$runs rounds: $duplicates_total with a message sent twice, $missing_total messages missing"
