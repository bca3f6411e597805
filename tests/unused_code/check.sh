#!/bin/bash
# Builds the program with ZEDI_UNUSED_CODE_REPORT (no optimisation, one section a function,
# linked with --gc-sections --print-gc-sections) and fails on every function of the project's
# own libraries that the linker collected, unless the allow-list names it (one extended regular
# expression a line, matched against the whole demangled name; "#" starts the reason it stays).
# Only functions compiled from the project's sources count, and only their own definitions: an
# inline function or template of a header (a weak symbol) is collected wherever a copy of it
# was not the one kept.
#
# check.sh SOURCE_ROOT BUILD_DIR CXX_COMPILER GENERATOR ALLOWED
set -euo pipefail
source_root=$1 build_dir=$2 compiler=$3 generator=$4 allowed=$5

if ! cmake -S "$source_root" -B "$build_dir" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O0 -DZEDI_UNUSED_CODE_REPORT=ON \
    -DZEDI_BENCHMARKS=OFF >"$build_dir.configure.log" 2>&1; then
    cat "$build_dir.configure.log" >&2
    echo "the program's configuration failed" >&2
    exit 1
fi
# The report comes from the link: it is made afresh every time.
rm -f "$build_dir/ZediRararCY"
if ! cmake --build "$build_dir" --target ZediRararCY -j2 >"$build_dir.build.log" 2>&1; then
    tail -50 "$build_dir.build.log" >&2
    echo "the program did not build" >&2
    exit 1
fi
if ! grep -q "removing unused section" "$build_dir.build.log"; then
    echo "the link reported no collected section: is --print-gc-sections in effect?" >&2
    exit 1
fi

libraries='lib(zedi_[a-z_]+|reportkit_[a-z]+|appkit)\.a'
# "<symbol> <object>" for each function the link collected from a library's own object.
grep -oE "removing unused section '\.text\.[^']+' in file '[^']*/$libraries\([A-Za-z0-9_]+\.cpp\.o\)'" \
    "$build_dir.build.log" |
    sed -E "s/^removing unused section '\.text\.([^']+)' in file '.*\/(lib[a-z_]+\.a)\(([^)]+)\)'$/\1 \2(\3)/" |
    sort -u >"$build_dir.collected"
# "<symbol> <object>" for each strong (not weak, not inline) function the libraries define.
find "$build_dir" -name 'lib*.a' | grep -E "/$libraries$" | while read -r archive; do
    nm -A --defined-only "$archive" 2>/dev/null |
        awk -v lib="$(basename "$archive")" '$(NF-1) ~ /^[Tt]$/ {
            n = split($1, at, ":"); print $NF " " lib "(" at[n-1] ")" }'
done | sort -u >"$build_dir.defined"

patterns=$(sed -E 's/[[:space:]]*#.*$//; /^[[:space:]]*$/d' "$allowed")
unused=$(comm -12 "$build_dir.collected" "$build_dir.defined" |
    while read -r symbol object; do
        name=$(c++filt -- "$symbol")
        [[ $name =~ ^(zedi|rk|spooler|appkit|calibration):: ]] || continue
        if [ -n "$patterns" ] && grep -qxE -f <(printf '%s\n' "$patterns") <<<"$name"; then
            continue
        fi
        printf '  %s   (%s)\n' "$name" "$object"
    done)
if [ -n "$unused" ]; then
    echo "the program never calls these functions of its libraries; delete them, or move them" \
        "beside the tests that use them:" >&2
    printf '%s\n' "$unused" >&2
    exit 1
fi
echo "every function of the program's libraries is one the program reaches"
