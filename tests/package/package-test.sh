#!/usr/bin/env bash
# Builds the Debian package and checks it as a user gets it: as root the package is installed
# with apt-get (so its dependencies resolve), the installed program prints the bundled
# certificate to PDF headless, the manual page is found, and the package is removed again.
# lintian, Debian's own package checker, must find no error and no warning.
# Whatever fails, nothing this run installed stays installed.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

package=zedirararcy
program=/usr/bin/ZediRararCY
manpage=/usr/share/man/man1/ZediRararCY.1.gz
# The modules the program loads from its library folder: the PDF reader for archive copies and
# reprints, the spooler for runs that print, the mail transport for runs that send e-mail.
module_names=(zedirararcy-pdf-files.so zedirararcy-spooler.so zedirararcy-mail.so)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
installed_by_us=()
cleanup() {
    local status=$?
    trap - EXIT
    set +e
    if [ ${#installed_by_us[@]} -gt 0 ]; then
        local still=()
        for p in "${installed_by_us[@]}"; do
            dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' && still+=("$p")
        done
        if [ ${#still[@]} -gt 0 ]; then
            echo "removing what this test installed: ${still[*]}"
            DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${still[@]}" >/dev/null ||
                { echo "FAIL: could not remove ${still[*]}" >&2; status=1; }
        fi
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

make --no-print-directory package

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/pkg/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/pkg/CMakeCache.txt"
deb=build/package/${package}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "make package did not write $deb"
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not the package $package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb does not carry version $version"

# Every package named in Depends, alternatives included.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' |
    sed '/^$/d')
declared() { grep -qxF "$1" <<<"$depends"; }

# The package that owns a file, looked up also under the other half of the merged /usr.
owner() {
    local path=$1 found
    for candidate in "$path" "/usr$path" "${path#/usr}"; do
        if found=$(dpkg-query -S "$candidate" 2>/dev/null); then
            sed -n '1s/:.*//p' <<<"$found"
            return 0
        fi
    done
    return 1
}

echo "== contents of $deb"
dpkg-deb -x "$deb" "$work/unpacked"
modules=()
for module_name in "${module_names[@]}"; do
    module=$(cd "$work/unpacked" && find ./usr/lib -name "$module_name" | sed 's/^\.//')
    [ -n "$module" ] || fail "the package lacks $module_name"
    case "$module" in
        /usr/lib/$package/$module_name | /usr/lib/*/$package/$module_name) ;;
        *) fail "the package installs $module_name as $module, not in the program's library folder" ;;
    esac
    modules+=("$module")
done
is_module() { printf '%s\n' "${modules[@]}" | grep -qxF "$1"; }
while IFS= read -r file; do
    case "$file" in
        ".$program" | ".$manpage" | "./usr/share/doc/$package/"*) ;;
        *) is_module "${file#.}" ||
            fail "the package installs $file, outside the program, its modules, its manual page and its docs" ;;
    esac
done < <(cd "$work/unpacked" && find . ! -type d)
for file in "$program" "${modules[@]}" "$manpage" /usr/share/doc/$package/README.md \
    /usr/share/doc/$package/ZediRararCY.conf.example /usr/share/doc/$package/copyright \
    /usr/share/doc/$package/changelog.gz; do
    [ -f "$work/unpacked$file" ] || fail "the package lacks $file"
done

# The libraries the program and its modules link must come from packages it depends on, or a
# machine with only the package's dependencies cannot start it.
for binary in "$program" "${modules[@]}"; do
libraries=$(ldd "$work/unpacked$binary") || fail "$binary in the package is no program ldd can read"
while read -r soname; do
    # The dynamic loader is listed by its path alone, without "=>".
    path=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }
        $2 != "=>" && substr($1, length($1) - length(so)) == "/" so { print $1 }' <<<"$libraries")
    [ -n "$path" ] || fail "$soname does not resolve on this machine"
    lib_package=$(owner "$path") || fail "no package owns $path"
    declared "$lib_package" || fail "$soname comes from $lib_package, which Depends does not name"
done < <(readelf -d "$work/unpacked$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
readelf -d "$work/unpacked$program" | grep -q 'NEEDED.*libqpdf' &&
    fail "$program links libqpdf itself: a run that only writes would load it"
readelf -d "$work/unpacked$program" | grep -q 'NEEDED.*libcups' &&
    fail "$program links libcups itself: a run that only writes would load it"
spooler_module=$(printf '%s\n' "${modules[@]}" | grep '/zedirararcy-spooler\.so$')
readelf -d "$work/unpacked$spooler_module" | grep -q 'NEEDED.*libcups' ||
    fail "$spooler_module does not link libcups"
echo "ok: files in place, every linked library's package in Depends"

# The manual page names the version it describes.
th_version=$(sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "ZediRararCY \([^"]*\)".*/\1/p' doc/ZediRararCY.1)
[ "$th_version" = "$version" ] ||
    fail "doc/ZediRararCY.1 says version \"$th_version\" in .TH, the project is $version"

echo "== lintian"
# Informational tags (such as what the build flags cannot show in a stripped binary) are
# reported, not failed on.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    lintian_status=$?
cat "$work/lintian.txt"
[ "$lintian_status" -eq 0 ] ||
    { cat "$work/lintian.err" >&2; fail "lintian finds errors or warnings in $deb"; }
grep -qE '^[EW]: ' "$work/lintian.txt" && fail "lintian lists errors or warnings for $deb"
echo "ok: lintian finds no error and no warning"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the package needs root (run as root to install, run and remove it)"
    exit 0
fi

if dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
    fail "$package is installed already; this test installs and removes it, so remove it first" \
        "(apt-get remove $package)"
fi

echo "== installing $deb"
# What the install brings is removed again, even when apt-get fails half way: the package and
# every package dpkg newly unpacked in this transaction (not one upgraded, not one installed
# meanwhile by anybody else).
apt_install() {
    local log=$work/apt-$1.log status=0
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb" \
        >"$log" 2>&1 || status=$?
    mapfile -t -O ${#installed_by_us[@]} installed_by_us < <(
        sed -n 's/^Selecting previously unselected package \([^ ]*\)\.$/\1/p' "$log" | sed 's/:.*//')
    return "$status"
}
installed_by_us=("$package")
if ! apt_install first; then
    if grep -qE "Unable to locate package|has no installation candidate|is not available|Failed to fetch" \
        "$work/apt-first.log"; then
        echo "the package lists lack a dependency; updating them"
        apt-get update -qq
        apt_install again || { cat "$work/apt-again.log" >&2; fail "apt-get install ./$deb failed"; }
    else
        cat "$work/apt-first.log" >&2
        fail "apt-get install ./$deb failed"
    fi
fi
dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' ||
    fail "$package is not installed after apt-get install"
echo "installed: $(printf '%s\n' "${installed_by_us[@]}" | sort -u | tr '\n' ' ')"

[ -x "$program" ] || fail "$program is not there"
[ "$("$program" --version | head -n 1)" = "ZediRararCY $version" ] ||
    fail "$program --version tells \"$("$program" --version | head -n 1)\", not ZediRararCY $version"

echo "== the installed program, headless"
# No display and no platform given: the program must find its own way to run. Empty settings
# folders keep a settings file on this machine out of the run.
mkdir -p "$work/config-home" "$work/config-dirs" "$work/job"
headless() {
    env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY \
        XDG_CONFIG_HOME="$work/config-home" XDG_CONFIG_DIRS="$work/config-dirs" \
        timeout 300 "$program" "$@"
}
data=$work/job/certificate.dat
pdf=$work/job/out.pdf
cp examples/certificate.dat "$data"
status=0
headless --pdf "$pdf" "$data" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "$program --pdf exited $status"; }
[ -s "$pdf" ] || fail "no PDF at $pdf"
pdfinfo "$pdf" >"$work/pdfinfo" 2>&1 || { cat "$work/pdfinfo" >&2; fail "pdfinfo cannot read $pdf"; }
[ ! -e "$data" ] || fail "the data file $data was not deleted after the document was written"

# The customer's name (field 4 of the customer record) in the text layer: the CJK faces the
# package depends on were found and embedded.
name=$(iconv -f GBK -t UTF-8 examples/certificate.dat | tr -d '\r' | sed -n '5p' |
    awk -F'","' '{ print $4 }')
[ -n "$name" ] || fail "no customer name in examples/certificate.dat"
pdftotext -enc UTF-8 "$pdf" - | grep -qF "$name" || fail "the PDF's text lacks the name \"$name\""
while read -r font; do
    file=$(fc-list ":postscriptname=${font#*+}" file | sed -n '1s/: *$//p')
    [ -n "$file" ] || fail "the PDF embeds $font, which fontconfig does not know"
    font_package=$(owner "$file") || fail "no package owns $file (font $font)"
    declared "$font_package" || fail "the PDF uses $font from $font_package, which Depends does not name"
done < <(pdffonts "$pdf" | awk 'NR > 2 { print $1 }')
echo "ok: PDF written and readable, data file deleted, fonts from declared packages"

# A reprint reads the file with the module: the written PDF is not an archive copy, which only
# a program that loaded its module can tell.
status=0
headless --reprint "$pdf" >"$work/reprint" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/reprint" >&2; fail "--reprint of a plain PDF exited $status, not 1"; }
grep -q "is not an archive copy written by this program" "$work/reprint" ||
    { cat "$work/reprint" >&2; fail "the installed program does not read PDFs back with its module"; }
echo "ok: the installed program loads its PDF reader"

# A print asks the spooler through the spooler module: a spooler nobody runs is told as such,
# which only a program that loaded its module can tell.
cp examples/certificate.dat "$data"
status=0
CUPS_SERVER=$work/no-spooler.sock headless --no-error-box "$data" >"$work/print" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/print" >&2; fail "a print without a spooler exited $status, not 1"; }
grep -q "cannot print: the print spooler is not running" "$work/print" ||
    { cat "$work/print" >&2; fail "the installed program does not ask the spooler through its module"; }
[ -e "$data" ] || fail "the data file $data was deleted although nothing was printed"
echo "ok: the installed program loads its spooler module"

# The shipped example settings file is one the program accepts.
status=0
headless --config /usr/share/doc/$package/ZediRararCY.conf.example --test-page \
    --pdf "$work/job/sheet.pdf" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "the example settings file is refused (exit $status)"; }
echo "ok: the example settings file is accepted"

echo "== manual page"
excluded_man=$(grep -lsE '^[[:space:]]*path-exclude[[:space:]=]+/usr/share/man' \
    /etc/dpkg/dpkg.cfg.d/* || true)
if found=$(man -w ZediRararCY 2>/dev/null); then
    [ "$found" = "$manpage" ] || fail "man -w ZediRararCY finds $found, not $manpage"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings ZediRararCY >"$work/man.txt" 2>"$work/man.err" ||
        fail "man ZediRararCY cannot format the page"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "the manual page has faults"; }
    grep -q '^SETTINGS FILE' "$work/man.txt" || fail "the formatted manual page has no SETTINGS FILE"
    echo "ok: man -w ZediRararCY finds $found"
elif [ -n "$excluded_man" ]; then
    # dpkg drops manual pages on this machine; the page is in the package all the same.
    dpkg-deb -c "$deb" | grep -q " \.$manpage\$" || fail "$manpage is not in the package"
    echo "NOTE: man pages are excluded on this machine ($excluded_man); $manpage is in the package"
else
    fail "man -w ZediRararCY finds no page"
fi

echo "== removing $package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$package" >/dev/null
[ ! -e "$program" ] || fail "$program is still there after apt-get remove"
[ ! -e "$manpage" ] || fail "$manpage is still there after apt-get remove"
echo "ok: $program and $manpage are gone"
echo "PASS: $deb builds, installs, runs and removes"
