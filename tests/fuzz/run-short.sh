#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded number of inputs, starting from its
# corpus. Exits non-zero as soon as a target crashes, leaks or times out.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-20000}
# The layout measures every input with the real fonts, milliseconds an input: fewer of them.
layout_runs=${LAYOUT_RUNS:-2000}
targets=(fuzz_datalines fuzz_fit fuzz_carriers fuzz_settings fuzz_batchlist fuzz_layout)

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
    target_runs=$runs
    if [[ $target == fuzz_layout ]]; then
        target_runs=$layout_runs
    fi
    build/fuzz/tests/fuzz/"$target" -runs="$target_runs" -max_len=65536 -rss_limit_mb=1024 \
        -timeout=10 -artifact_prefix=build/fuzz/"$target"- "$work/$target"
done
echo "all fuzz targets ran their inputs without a crash"
