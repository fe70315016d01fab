#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS, one after the other
# on one core.
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
#   TARGET: integer-text, price, conversion-run, json-export or bonds-file;
#   all five by default.
#
# Each target starts from its seeds in tests/fuzz/corpus/TARGET (json-export
# from the real month's answer, tests/data/treasury-2023-05.json) and keeps the
# inputs it finds in BUILD/corpus/TARGET, so later runs go on from there. An
# input that breaks a target is saved as BUILD/artifacts/TARGET-crash-* (replay
# it with BUILD/tests/fuzz/marrowick-fuzz-TARGET FILE) and the script exits
# with 1 once every target has run. BUILD is build/fuzz, or
# $MARROWICK_FUZZ_BUILD_DIR. Needs the packages of scripts/debian-packages.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(integer-text price conversion-run json-export bonds-file)
build=${MARROWICK_FUZZ_BUILD_DIR:-build/fuzz}

quietly fuzz-configure.log cmake --preset fuzz -B "$build"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/marrowick-fuzz-}"

# The JSON target's seed: the real answer after its first byte, which the
# target puts back, behind the byte that sets the size of the host's reads.
seeds=$build/seeds/json-export
mkdir -p "$build/artifacts" "$build/logs" "$seeds"
{ printf '\x40'; tail -c +2 tests/data/treasury-2023-05.json; } >"$seeds/treasury-2023-05"

status=0
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    log="$build/logs/$target.log"
    corpora=("$build/corpus/$target")
    options=()
    if [ "$target" = json-export ]; then
        corpora+=("$seeds")
        # Memory follows the records, never the text: no allocation may
        # come near the 16 MiB texts the target builds.
        options+=(-malloc_limit_mb=64 -max_len=65536)
    else
        corpora+=("tests/fuzz/corpus/$target")
    fi
    echo "== marrowick-fuzz-$target for ${seconds}s (log: $log)"
    if "$build/tests/fuzz/marrowick-fuzz-$target" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${options[@]}" \
        "${corpora[@]}" >"$log" 2>&1; then
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
    else
        tail -n 40 "$log"
        echo "marrowick-fuzz-$target found a failing input (see $build/artifacts/)"
        status=1
    fi
done
exit "$status"
