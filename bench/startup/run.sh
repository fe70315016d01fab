#!/usr/bin/env bash
# Builds the release preset and measures the start-up of the desktop
# application against a bare Qt Widgets program showing one empty window (the
# baseline of the goals) and against the same program with one label in the
# main window's font (what the font system alone adds): time from process
# start to the first painted window, and peak resident memory, medians of
# each and marrowick's ratios to both.
#
# Usage: bench/startup/run.sh [runs]          (default 30 runs of each)
# Environment: MARROWICK_BENCH_BUILD_DIR builds there instead of the preset's
# folder; QT_QPA_PLATFORM picks the display (default offscreen, so no display
# is needed; xcb measures on a real X display).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
build="${MARROWICK_BENCH_BUILD_DIR:-$root/build/release}"
quietly bench-startup-configure.log cmake --preset release -B "$build"
cmake --build "$build" --parallel "${MARROWICK_BENCH_JOBS:-2}" --target marrowick-bench-startup
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/startup/marrowick-bench-startup" "$@"
