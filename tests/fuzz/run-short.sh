#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded number of inputs, starting from its
# corpus. Exits non-zero as soon as a target crashes, leaks or times out.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-20000}
targets=(fuzz_datalines fuzz_fit fuzz_carriers fuzz_settings fuzz_batchlist)

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target "${targets[@]}" -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    # New inputs go to a scratch copy; the committed corpus stays as it is.
    mkdir -p "$work/$target"
    cp tests/fuzz/corpus/"$target"/* "$work/$target"/
    echo "== $target"
    build/fuzz/tests/fuzz/"$target" -runs="$runs" -max_len=65536 -rss_limit_mb=1024 \
        -timeout=10 -artifact_prefix=build/fuzz/"$target"- "$work/$target"
done
echo "all fuzz targets ran $runs inputs without a crash"
