#!/usr/bin/env bash
# Runs the whole test suite (all but the package test) under valgrind's
# memcheck: a Debug build without sanitizers, every test in a process of its
# own, child processes (marrowick-convert started by the tests) traced too.
# Exits with 1 when a test fails or valgrind reports an error or a definite
# leak; the logs stay in BUILD/Testing/Temporary/MemoryChecker.*.log.
#
# Usage: scripts/valgrind.sh [CTEST-ARGS...]   e.g. -R Conversion
# Takes about half an hour. BUILD is build/valgrind, or
# $MARROWICK_VALGRIND_BUILD_DIR. Needs the packages of scripts/debian-packages.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

build=${MARROWICK_VALGRIND_BUILD_DIR:-build/valgrind}
options="--leak-check=full --errors-for-leak-kinds=definite --error-exitcode=66"
options+=" --trace-children=yes --num-callers=30 --track-origins=yes"
options+=" --suppressions=$PWD/tests/valgrind.supp"

quietly valgrind-configure.log \
    cmake --preset dev -B "$build" -DMARROWICK_UI_TEST_TIMEOUT=1200 \
    -DMEMORYCHECK_COMMAND="$(command -v valgrind)" \
    -DMEMORYCHECK_COMMAND_OPTIONS="$options"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -T memcheck -LE package -j "$(nproc)" --output-on-failure "$@"
