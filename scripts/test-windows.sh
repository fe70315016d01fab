#!/usr/bin/env bash
# Sets up the machine, builds Qt and libcurl for Windows once
# (scripts/build-qt-windows.sh, scripts/build-curl-windows.sh), cross-builds
# the conversion, marrowick-convert, the application and their tests for
# 64-bit Windows with mingw-w64, and runs the tests under Wine: the conversion
# against Windows' own error codes and share modes, the windows on Qt's
# offscreen platform, the download against a local server in the test process.
# As root on a fresh Debian 12. The build goes to build/windows-cross.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
setup_machine
# Qt for Windows, built once into a cache (about 40 minutes the first time).
MARROWICK_QT_PREFIX=$(scripts/build-qt-windows.sh | tail -n 1)
export MARROWICK_QT_PREFIX
# libcurl for Windows (about 3½ minutes the first time), for --fetch, and the
# complete cpp-httplib header for its tests' local server.
MARROWICK_CURL_PREFIX=$(scripts/build-curl-windows.sh | tail -n 1)
MARROWICK_HTTPLIB_DIR=$(scripts/httplib-windows.sh | tail -n 1)
export MARROWICK_CURL_PREFIX MARROWICK_HTTPLIB_DIR
# The preset takes the three folders into its cache; the tests find the DLLs
# of Qt and libcurl from there (cmake/Marrowick.cmake).
cmake --preset windows-cross
cmake --build --preset windows-cross -j "$(nproc)"
# Wine sets up its prefix at the first start: once, before the tests run in
# parallel.
started=$SECONDS
quietly windows-wineboot.log cmake/wine-run.sh wineboot --init
echo "Wine $(cmake/wine-run.sh --version) ready in $((SECONDS - started)) s"
# A test that fails is run once more: now and then a test program under Wine
# ends in failure before it prints a line (seen once in a whole cold run, and
# never when that test was repeated). Every failed attempt stays in the log.
ctest --preset windows-cross -j "$(nproc)" --repeat until-pass:2
