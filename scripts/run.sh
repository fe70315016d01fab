#!/usr/bin/env bash
# Sets up the machine, builds Marrowick, converts the example value file with
# the command-line converter, and starts the desktop application when a
# display is there.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
setup_machine
quietly run-configure.log cmake --preset release
quietly run-build.log cmake --build --preset release -j "$(nproc)"
output=$(mktemp --suffix=.csv)
build/release/cli/marrowick-convert examples/example.asc "$output"
echo "Converted examples/example.asc into $output ($(wc -l <"$output") price lines). The first ones:"
head -n 14 "$output"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the desktop application..."
    exec build/release/ui/marrowick
else
    echo
    echo "No display here, so the desktop application was not started. On a machine with"
    echo "a display run build/release/ui/marrowick; without one, try it on a virtual"
    echo "display: xvfb-run build/release/ui/marrowick (see docs/screenshots/ for a look)."
fi
