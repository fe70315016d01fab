#!/usr/bin/env bash
# Builds the release preset and runs the conversion benchmarks:
#   1. a conversion of a synthetic value file (100 MB unless told otherwise)
#      against the floor, a program that makes the same reads and writes of the
#      same bytes without parsing or formatting: seconds of each and their ratio;
#   2. nanoseconds per price for a month value's text to its price text
#      (Google Benchmark), and through the double that it mostly skips;
#   3. time and peak memory of marrowick-convert on the real month's JSON export
#      and a 400-month history made from it, against the classic value file
#      and a document parse of the same history; the same history downloaded
#      from the tests' local API; and the converter against an I/O floor
#      program on the real June 2021 value file.
#
# Usage: bench/run.sh [--megabytes N] [--runs N]
# Environment: MARROWICK_BENCH_BUILD_DIR builds there instead of the preset's
# folder; MARROWICK_BENCH_JOBS sets the parallel build jobs (default 2).
# The synthetic files go to a temporary folder ($TMPDIR or /tmp) that is
# removed at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
jobs="${MARROWICK_BENCH_JOBS:-2}"
targets=(marrowick-bench-conversion marrowick-bench-price marrowick-bench-export
    marrowick-bench-bonds-window)

if [[ -n "${MARROWICK_BENCH_BUILD_DIR:-}" ]]; then
    build="$MARROWICK_BENCH_BUILD_DIR"
    quietly bench-configure.log cmake --preset release -B "$build"
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
else
    build="$root/build/release"
    quietly bench-configure.log cmake --preset release
    cmake --build --preset release --parallel "$jobs" --target "${targets[@]}"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/marrowick-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo
echo "== Conversion against the floor =="
"$build/bench/marrowick-bench-conversion" --dir "$work" "$@" | tee "$work/conversion.log"
echo
echo "== Price texts =="
"$build/bench/marrowick-bench-price" | tee "$work/price.log"

echo
echo "== Exports: time and peak memory =="
"$build/bench/marrowick-bench-export" --dir "$work" | tee "$work/export.log"

echo
echo "== The bonds window =="
"$build/bench/marrowick-bench-bonds-window" | tee "$work/window.log"

echo
echo "== Summary =="
grep -hE '^(input|conversion|floor|ratio|ns per price|peak memory|time|processor time)' \
    "$work/conversion.log" "$work/price.log" "$work/export.log" "$work/window.log"
