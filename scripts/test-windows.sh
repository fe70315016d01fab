#!/usr/bin/env bash
# Sets up the machine, cross-builds the conversion, marrowick-convert and the
# conversion tests for 64-bit Windows with mingw-w64, and runs the tests under
# Wine, so that Windows' own error codes and share modes are checked.
# As root on a fresh Debian 12. The build goes to build/windows-cross.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows-cross
cmake --build --preset windows-cross -j "$(nproc)"
# Wine sets up its prefix at the first start: once, before the tests run in
# parallel.
started=$SECONDS
cmake/wine-run.sh wineboot --init >/dev/null 2>&1
echo "Wine $(cmake/wine-run.sh --version) ready in $((SECONDS - started)) s"
ctest --preset windows-cross -j "$(nproc)"
