#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quandel need.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc qt6-qpa-plugins
  libcurl4-openssl-dev libpugixml-dev unixodbc unixodbc-dev
  # SQL Server through FreeTDS, and PostgreSQL for the tests' own database server
  tdsodbc odbc-postgresql postgresql
  # run: Chinese texts need a CJK font; Xvfb for looking at the real window
  fonts-wqy-microhei xvfb xauth
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libcpp-httplib-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
