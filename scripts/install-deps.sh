#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the Debian package need, when
# any is missing.
#
#   scripts/install-deps.sh [SET]
#
# SET: build (compile the program, its tests and benchmarks), demo (build, and the fonts the
# documents print in), printer (CUPS and the PDF printer of make test-printer), package (build,
# and making the Debian package), test (everything below: what every test needs; the default).
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  cups-daemon cups-client printer-driver-cups-pdf
  poppler-utils xvfb xdotool xclip x11-apps imagemagick time procps
  fonts-arphic-gbsn00lp fonts-arphic-uming fonts-wqy-zenhei
  # faces the PDF writer's tests embed besides the Song ones: a TrueType one with composite
  # glyphs and a CFF one
  fonts-dejavu-core fonts-urw-base35
  # the PDF writer's font subsets, its compression and the reprint's page transformation
  libharfbuzz-dev libdeflate-dev libqpdf-dev
  # the file a face was loaded from, which the PDF writer maps instead of copying its tables
  libfontconfig-dev
  # the data file's digest a PDF records
  nettle-dev
  # whether a display that is set answers before Qt starts on it
  libxcb1-dev
  # the job states the tests read back (ipptool), and the PDF/A-1b validator and other readers
  cups-ipp-utils libpdfbox2-java default-jre-headless libactivation-java libjaxb-api-java
  mupdf-tools ghostscript qpdf
  # the embedded font programs read back by a library nobody here wrote
  python3-fonttools
  # make package (dpkg-shlibdeps, file) and its test (man -w, the package's own dependencies)
  dpkg-dev file man-db qt6-translations-l10n lintian
  # the results journal's reader
  nlohmann-json3-dev
  # the engines a month-end batch runs on, in their end-to-end tests
  parallel slurm-wlm munge jq bc
  # the Chinese interface and its tests under zh_CN.UTF-8
  locales
  # a real IPP Everywhere printer in the tests (ippeveprinter, from cups-ipp-utils above): the
  # private D-Bus it needs, and a free port found with ss
  dbus-daemon iproute2
  # e-statements: the SMTP client, and the mail servers its end-to-end tests send to
  libcurl4-openssl-dev postfix python3-aiosmtpd
)

# The sets short of the whole list; a package added above is in "test" alone until it is added
# here too.
build_set=(
  cmake ninja-build g++ qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libharfbuzz-dev libdeflate-dev libqpdf-dev
  libfontconfig-dev nettle-dev libxcb1-dev nlohmann-json3-dev libcurl4-openssl-dev
)
fonts_set=(fonts-arphic-gbsn00lp fonts-arphic-uming fonts-wqy-zenhei)
case ${1:-test} in
  build) packages=("${build_set[@]}") ;;
  demo) packages=("${build_set[@]}" "${fonts_set[@]}") ;;
  printer) packages=(cups-daemon cups-client printer-driver-cups-pdf) ;;
  package) packages=("${build_set[@]}" "${fonts_set[@]}" dpkg-dev file qt6-translations-l10n) ;;
  test) ;;
  *)
    echo "install-deps: no set named ${1}: build, demo, printer, package or test" >&2
    exit 2
    ;;
esac
with_locale=no
[ "${1:-test}" != test ] || with_locale=yes

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# One question for all of them. A package is there once unpacked and configured; one whose
# triggers have not run yet (another install runs them) works already.
declare -A state=()
while read -r name status; do
  state[$name]=$status
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  case "${state[$p]:-}" in
    installed | triggers-pending | triggers-awaited) ;;
    *) missing+=("$p") ;;
  esac
done

# Another install may hold the package manager's locks: wait for it rather than fail. apt-get
# waits for the dpkg lock itself (DPkg::Lock::Timeout) but not for the package lists' lock.
lock_timeout=600
lists_lock=/var/lib/apt/lists/lock
# Which process holds a lock is only seen by root.
lock_held() { $sudo lslocks -n -o PATH 2>/dev/null | grep -qxF "$1"; }
wait_for_lock() {
  local deadline=$((SECONDS + lock_timeout))
  lock_held "$1" && echo "Waiting for another package manager to release $1"
  while lock_held "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || {
      echo "install-deps: $1 is still held after $lock_timeout s" >&2
      exit 1
    }
    sleep 1
  done
}
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lock_timeout "$@"; }

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  wait_for_lock "$lists_lock"
  # Taken by another update between the look and the start: its failure says so, and the
  # update runs again once the lock is free.
  until apt_get update -qq; do
    lock_held "$lists_lock" || exit 1
    wait_for_lock "$lists_lock"
  done
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$with_locale" = yes ] && ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  echo "Generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
