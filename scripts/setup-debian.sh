#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quandel need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc qt6-qpa-plugins
  libcurl4-openssl-dev libpugixml-dev unixodbc unixodbc-dev
  # the staff table: CSV files read through libcsv, Excel workbooks written through libxlsxwriter and
  # read through libzip (with pugixml)
  libcsv-dev libxlsxwriter-dev libzip-dev
  # SQL Server through FreeTDS, and PostgreSQL for the tests' own database server
  tdsodbc odbc-postgresql postgresql
  # run: Chinese texts need a CJK font and Qt's own Chinese translations; Xvfb for a machine without display
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth
  # the window looked at as its user sees it: driven under Xvfb by xdotool, screenshots taken by ImageMagick
  xdotool imagemagick
  # tests and benchmarks; the Free Pascal compiler stands in for the script's host, pdftotext reads exported sheets
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libcpp-httplib-dev
  fp-compiler fp-units-rtl poppler-utils
  # the staff table's tests make Excel-like CSV files with Python and read exported workbooks back
  python3 python3-openpyxl
  # the Debian package: its icon's bitmap sizes drawn from the SVG, and the validators its test runs on the
  # desktop entry, the AppStream data and the package (dpkg-shlibdeps, for its Depends, is in build-essential)
  librsvg2-bin desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  # sudo resets the environment, so the frontend goes through env to reach apt-get.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo "${as_root[@]}"); fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
