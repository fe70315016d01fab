#!/usr/bin/env bash
# Sets up the machine, builds Marrowick and converts the example value file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
output=$(mktemp --suffix=.csv)
build/release/cli/marrowick-convert examples/example.asc "$output"
echo "Converted examples/example.asc into $output ($(wc -l <"$output") price lines). The first ones:"
head -n 14 "$output"
