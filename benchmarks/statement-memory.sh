#!/usr/bin/env bash
# Peak memory and time of one long statement written to PDF (headless), for several page counts:
# the writer keeps only the page at hand, so the peak should grow with the data file, not with
# the pages.
#
# Usage: benchmarks/statement-memory.sh [BUILD_DIR [PAGES...]]
#        (defaults: build/default, 1700 25000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
shift || true
[ $# -gt 0 ] || set -- 1700 25000
program=$build/ZediRararCY
[ -x "$program" ] || { echo "statement-memory: $program is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# The sample's customer and holdings, then twelve transactions a page.
cp "$root/examples/statement.dat" "$work/sample.dat"
for pages in "$@"; do
    grep -a -v '^"3"' "$work/sample.dat" >"$work/statement.dat"
    row=$(grep -a -m 1 '^"3"' "$work/sample.dat")
    awk -v row="$row" -v count=$((12 * pages)) \
        'BEGIN { for (i = 0; i < count; ++i) print row }' >>"$work/statement.dat"
    size=$(stat -c %s "$work/statement.dat")
    cp "$work/statement.dat" "$work/run.dat"
    /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        "$program" --pdf "$work/out.pdf" "$work/run.dat" >/dev/null
    read -r seconds kb <"$work/time.txt"
    printed=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ { print $2 }')
    printf '%6d pages asked, %6d printed: data %6.1f MB, %7.2f s, peak %7.1f MB, PDF %7.1f MB\n' \
        "$pages" "$printed" "$(echo "$size / 1048576" | bc -l)" "$seconds" \
        "$(echo "$kb / 1024" | bc -l)" "$(echo "$(stat -c %s "$work/out.pdf") / 1048576" | bc -l)"
done
