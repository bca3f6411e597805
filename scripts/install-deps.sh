#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the Debian package need, when
# any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  cups-daemon cups-client printer-driver-cups-pdf
  poppler-utils xvfb xdotool x11-apps imagemagick time procps
  fonts-arphic-gbsn00lp fonts-arphic-uming fonts-wqy-zenhei
  # faces the PDF writer's tests embed besides the Song ones: a TrueType one with composite
  # glyphs and a CFF one
  fonts-dejavu-core fonts-urw-base35
  # the PDF writer's font subsets, its compression and the reprint's page transformation
  libharfbuzz-dev libdeflate-dev libqpdf-dev
  # the data file's digest a PDF records
  libssl-dev
  # whether a display that is set answers before Qt starts on it
  libxcb1-dev
  # the job states the tests read back (ipptool), and the PDF/A-1b validator and other readers
  cups-ipp-utils libpdfbox2-java default-jre-headless libactivation-java libjaxb-api-java
  mupdf-tools ghostscript qpdf
  # make package (dpkg-shlibdeps, file) and its test (man -w, the package's own dependencies)
  dpkg-dev file man-db qt6-translations-l10n lintian
  # the results journal's reader
  nlohmann-json3-dev
  # the engines a month-end batch runs on, in their end-to-end tests
  parallel slurm-wlm munge jq bc
  # the Chinese interface and its tests under zh_CN.UTF-8
  locales
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  echo "Generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
