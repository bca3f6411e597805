#!/usr/bin/env bash
# scripts/install-deps.sh against a package manager that only says what it is asked: the
# packages' states come from a stand-in dpkg-query, apt-get only records its calls, and the
# package lists' lock is held as a stand-in lslocks says. Case by case: what is installed is
# left alone (a package whose triggers are pending counts), what is missing is installed in one
# call that waits for dpkg's lock, and a held lists lock is waited for, not failed on.
set -euo pipefail
root=$(pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
# dpkg-query -W -f=FORMAT PACKAGE...: "NAME STATE" for each, "installed" unless $work/states
# gives another state ("-" for a package dpkg does not know). Its calls are counted.
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
echo call >>"$work/dpkg-query.calls"
shift 2
declare -A states=()
while read -r p s; do [ -z "\$p" ] || states[\$p]=\$s; done <"$work/states"
for p in "\$@"; do
    s=\${states[\$p]:-}
    case "\${s:-installed}" in
        -) echo "dpkg-query: no packages found matching \$p" >&2 ;;
        *) echo "\$p \${s:-installed}" ;;
    esac
done
EOF
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/apt-get.calls"
EOF
# Says the lists' lock is held for as many calls as $work/held has lines, one line a call.
cat >"$work/bin/lslocks" <<EOF
#!/usr/bin/env bash
if [ -s "$work/held" ]; then
    sed -i 1d "$work/held"
    echo /var/lib/apt/lists/lock
fi
EOF
# The Chinese locale is there: nothing to generate.
cat >"$work/bin/locale" <<EOF
#!/usr/bin/env bash
echo zh_CN.utf8
EOF
chmod 0755 "$work"/bin/*

# case NAME STATES HELD APT: STATES are "package state" pairs separated by ";", HELD the number
# of looks at the lists' lock that find it held, APT the apt-get calls expected (";" between).
lock=DPkg::Lock::Timeout=600
cases=(
    "EverythingInstalled||0|"
    "TriggersPending|cmake triggers-pending;qt6-base-dev triggers-awaited|0|"
    "OneMissing|xvfb config-files|0|-o $lock update -qq;-o $lock install -y -qq --no-install-recommends xvfb"
    "TwoUnknown|xvfb -;qpdf -|0|-o $lock update -qq;-o $lock install -y -qq --no-install-recommends xvfb qpdf"
    "ListsLockHeld|xvfb not-installed|2|-o $lock update -qq;-o $lock install -y -qq --no-install-recommends xvfb"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name states held expected <<<"$entry"
    rm -f "$work"/*.calls
    tr ';' '\n' <<<"$states" >"$work/states"
    : >"$work/held"
    for _ in $(seq 1 "$held"); do echo held >>"$work/held"; done
    status=0
    PATH="$work/bin:$PATH" "$root/scripts/install-deps.sh" >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$name: exited $status: $(cat "$work/out")"
    [ "$(wc -l <"$work/dpkg-query.calls")" -eq 1 ] ||
        fail "$name: dpkg-query was asked $(wc -l <"$work/dpkg-query.calls") times"
    calls=$(cat "$work/apt-get.calls" 2>/dev/null || true)
    [ "$calls" = "$(tr ';' '\n' <<<"$expected")" ] || fail "$name: apt-get was called as: $calls"
    [ ! -s "$work/held" ] || fail "$name: the held lock was not looked at again"
    if [ "$held" -gt 0 ]; then
        grep -q "^Waiting for another package manager to release /var/lib/apt/lists/lock$" \
            "$work/out" || fail "$name: it does not say what it waits for: $(cat "$work/out")"
    fi
done

# A set installs its own packages only: the build needs no X server, the test printer no
# compiler; a set of no such name is refused.
for entry in "build|cmake" "printer|printer-driver-cups-pdf"; do
    IFS='|' read -r set wanted <<<"$entry"
    rm -f "$work"/*.calls
    printf 'xvfb -\ncmake -\nprinter-driver-cups-pdf -\n' >"$work/states"
    : >"$work/held"
    PATH="$work/bin:$PATH" "$root/scripts/install-deps.sh" "$set" >"$work/out" 2>&1 ||
        fail "set $set: exited: $(cat "$work/out")"
    [ "$(tail -1 "$work/apt-get.calls")" = "-o $lock install -y -qq --no-install-recommends $wanted" ] ||
        fail "set $set: apt-get was called as: $(cat "$work/apt-get.calls")"
done
status=0
PATH="$work/bin:$PATH" "$root/scripts/install-deps.sh" everything >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a set of no such name: exited $status"
echo "PASS"
