#!/usr/bin/env bash
# Takes the screenshots of docs/screenshots/.
# Usage: scripts/screenshots.sh [build folder]   (default: build/dev)
#   Starts the application on a virtual X display (Xvfb), opens the help
#   window, the download dialog and the window "My bonds" (with
#   examples/bonds.csv valued by tests/data/sb202106.asc) and saves PNG
#   screenshots of them.
# Usage: scripts/screenshots.sh --windows        (as root on Debian 12)
#   Runs the Windows application's acceptance run (scripts/test-windows-app.sh),
#   which saves its screenshots of the main window, the help window and the
#   failure box there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --windows ]]; then
    exec bash "$root/scripts/test-windows-app.sh" --screenshots "$root/docs/screenshots"
fi
build=${1:-$root/build/dev}
cmake --build "$build" --target marrowick_screenshots
mkdir -p "$root/docs/screenshots"
# No window manager runs on the virtual display, so the shots show the
# windows' contents without title bars.
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb "$build/ui/marrowick_screenshots" "$root/docs/screenshots" \
    "$root/examples/bonds.csv" "$root/tests/data/sb202106.asc"
# The report's page, the first page of the PDF that Save as PDF writes.
pdftoppm -r 90 -png -singlefile -f 1 -l 1 "$root/docs/screenshots/report-page.pdf" \
    "$root/docs/screenshots/report-page"
rm "$root/docs/screenshots/report-page.pdf"
