#!/usr/bin/env bash
# Builds the Windows packages from this tree, as root on Debian 12:
#   dist/marrowick-VERSION-windows-x64.zip   the portable folder
#   dist/marrowick-VERSION-windows-x64.exe   the per-user installer (NSIS)
# Qt and libcurl for Windows come from scripts/build-qt-windows.sh and
# scripts/build-curl-windows.sh (built once, cached).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
setup_machine
MARROWICK_QT_PREFIX=$(scripts/build-qt-windows.sh | tail -n 1)
MARROWICK_CURL_PREFIX=$(scripts/build-curl-windows.sh | tail -n 1)
export MARROWICK_QT_PREFIX MARROWICK_CURL_PREFIX
cmake --preset windows-release
cmake --build --preset windows-release -j "$(nproc)"
rm -rf build/windows-release/packages
mkdir -p dist
(cd build/windows-release && quietly "$PWD/cpack.log" cpack -B "$PWD/packages")
cp build/windows-release/packages/marrowick-*-windows-x64.zip \
    build/windows-release/packages/marrowick-*-windows-x64.exe dist/
ls -l dist/
