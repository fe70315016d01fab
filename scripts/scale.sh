#!/usr/bin/env bash
# Converts very large value files with the release build and prints each
# run's peak resident memory: 10 MB of real rows, more than 4 GiB of the same
# rows, and a single line of 100 MB without a line end. The conversion streams
# through fixed blocks, so neither large file may raise the peak by more than
# 10%; the script exits with 1 when one does, or when an output differs from
# what the rows convert to on their own.
#
# Usage: scripts/scale.sh
# Writes about 4.4 GB to a scratch folder under ${TMPDIR:-/tmp} and deletes it
# at the end; takes about 20 minutes on two busy cores. Not meant for CI. The
# build goes to build/release, or to $MARROWICK_SCALE_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh

build=${MARROWICK_SCALE_BUILD_DIR:-build/release}
quietly scale-configure.log cmake --preset release -B "$build"
quietly scale-build.log \
    cmake --build "$build" -j "$(nproc)" --target marrowick-convert
convert=$(realpath "$build/cli/marrowick-convert")
rows=tests/data/sb202106.asc   # 660 rows of 85 bytes

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marrowick-scale.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Whole copies of the real rows: 187 make 10.5 MB, 410 of those 4.30 GB.
for _ in $(seq 187); do cat "$rows"; done >"$scratch/10MB.asc"
for _ in $(seq 410); do cat "$scratch/10MB.asc"; done >"$scratch/4GiB.asc"
# One full row, then blanks up to 100 MiB, and no line end.
{ head -c 83 "$rows"; head -c $((100 * 1024 * 1024 - 83)) /dev/zero | tr '\0' ' '; } \
    >"$scratch/100MB-line.asc"

# What the output of each file must be, from the rows converted on their own.
"$convert" "$scratch/10MB.asc" "$scratch/10MB.csv"
head -c 83 "$rows" >"$scratch/row.asc"
"$convert" "$scratch/row.asc" "$scratch/row.csv"
declare -A expected=(
    [10MB]=$(sha256sum <"$scratch/10MB.csv")
    [4GiB]=$(for _ in $(seq 410); do cat "$scratch/10MB.csv"; done | sha256sum)
    [100MB-line]=$(sha256sum <"$scratch/row.csv")
)

status=0
peaks=()
printf '%-12s %14s %16s %14s %9s  %s\n' file bytes 'output lines' 'peak RSS KiB' seconds output
for name in 10MB 4GiB 100MB-line; do
    input="$scratch/$name.asc"
    # The output goes through a pipe, never to the disk: 4 GiB of rows make 17 GB of lines.
    mkfifo "$scratch/copy"
    wc -l <"$scratch/copy" >"$scratch/lines" &
    counting=$!
    /usr/bin/time -o "$scratch/time" -f '%M %e' "$convert" "$input" - |
        tee "$scratch/copy" | sha256sum >"$scratch/sum"
    wait "$counting"
    rm "$scratch/copy"
    read -r peak seconds <"$scratch/time"
    verdict=same
    [ "$(cat "$scratch/sum")" = "${expected[$name]}" ] || { verdict=DIFFERENT; status=1; }
    printf '%-12s %14s %16s %14s %9s  %s\n' "$name" "$(stat -c %s "$input")" \
        "$(cat "$scratch/lines")" "$peak" "$seconds" "$verdict"
    peaks+=("$peak")
    rm -f "$input"
done

# No more than 10% above the 10 MB file's peak. (Below it is no growth: the
# 100 MB line converts a single row and touches less of the program.)
for peak in "${peaks[@]:1}"; do
    if ((peak * 10 > peaks[0] * 11)); then
        echo "peak RSS $peak KiB is more than 10% above ${peaks[0]} KiB"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "constant memory: no peak more than 10% above the 10 MB file's"
exit "$status"
