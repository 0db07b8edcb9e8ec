#!/usr/bin/env bash
# Installs the Debian 12 packages that Quandel needs, in groups:
#
#   scripts/setup-debian.sh            building and running (scripts/run.sh, scripts/build.sh)
#   scripts/setup-debian.sh --package  also what making the Debian package uses (scripts/package.sh)
#   scripts/setup-debian.sh --tests    also the test and benchmark tools (scripts/test.sh); implies --package
#
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libcurl4-openssl-dev libpugixml-dev unixodbc-dev
  # the staff table: CSV files read through libcsv, Excel workbooks written through libxlsxwriter and
  # read through libzip (with pugixml)
  libcsv-dev libxlsxwriter-dev libzip-dev
  # run: Qt's platform plugins and ODBC driver, unixODBC and FreeTDS for the transfer database on SQL Server;
  # Chinese texts need a CJK font and Qt's own Chinese translations; Xvfb for a machine without display
  qt6-qpa-plugins libqt6sql6-odbc unixodbc tdsodbc
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth
)
package=(
  # the Debian package: its icon's bitmap sizes drawn from the SVG (dpkg-shlibdeps, for its Depends, is in
  # build-essential)
  librsvg2-bin
)
tests=(
  # the window looked at as its user sees it: driven under Xvfb by xdotool, screenshots taken by ImageMagick
  xdotool imagemagick
  # tests and benchmarks; PostgreSQL (with its ODBC driver) for the tests' own database server, the Free
  # Pascal compiler stands in for the script's host, pdftotext reads exported sheets
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libcpp-httplib-dev
  postgresql odbc-postgresql fp-compiler fp-units-rtl poppler-utils
  # the staff table's tests make Excel-like CSV files with Python and read exported workbooks back
  python3 python3-openpyxl
  # the validators that the package's test runs on the desktop entry, the AppStream data and the package
  desktop-file-utils appstream lintian
)
case "${1:-}" in
  "") ;;
  --package) packages+=("${package[@]}") ;;
  --tests) packages+=("${package[@]}" "${tests[@]}") ;;
  *) echo "usage: setup-debian.sh [--package | --tests]" >&2; exit 2 ;;
esac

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
