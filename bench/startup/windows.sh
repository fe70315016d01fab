#!/usr/bin/env bash
# Measures the start-up of the Windows application against a bare Qt window
# built with the same Qt (Bare.cpp), both started from the portable zip's
# folder under Wine, on a virtual X display (Xvfb) and in a Wine prefix of
# their own: milliseconds from the start to the window on screen and the
# process's peak resident memory when it shows, medians of 5 runs each, and
# their ratios. The figures are for reading, not a check (Wine on a busy
# machine varies); the script fails only when a program shows no window.
#
# Usage: bench/startup/windows.sh [ZIP]        (as root on Debian 12)
# ZIP is the portable package, marrowick-VERSION-windows-x64.zip; without it
# the packages are built first (scripts/package-windows.sh) and dist/'s is
# measured. The bare window is built into build/windows-bench.
# CI runs it as a step of its own, after scripts/test-windows-app.sh.
set -euo pipefail
zip=
if (($# > 0)); then zip=$(realpath "$1"); fi
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
# shellcheck source=scripts/wine-desktop.sh
. scripts/wine-desktop.sh
setup_machine

if [[ -z $zip ]]; then
    quietly startup-package-windows.log bash scripts/package-windows.sh
    zip=$(ls "$root"/dist/marrowick-*-windows-x64.zip)
fi
# The bare window, against the same Qt.
MARROWICK_QT_PREFIX=$(scripts/build-qt-windows.sh | tail -n 1)
quietly startup-windows-configure.log \
    cmake --preset windows-release -B build/windows-bench -DMARROWICK_BUILD_BENCHMARKS=ON \
    -DMARROWICK_QT_PREFIX="$MARROWICK_QT_PREFIX"
quietly startup-windows-build.log \
    cmake --build build/windows-bench --target marrowick-startup-bare

work=$(mktemp -d /tmp/marrowick-windows-startup.XXXXXX)
xvfb=
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "bench/startup/windows.sh: FAILED: $*" >&2
    if [[ -s $work/wine.log ]]; then
        echo "The last lines Wine wrote:" >&2
        tail -n 20 "$work/wine.log" >&2
    fi
    exit 1
}

start_display "$work"
fresh_wine_prefix "$work/prefix" startup-windows-wineboot.log

echo "== start-up against a bare Qt window (portable folder, 5 runs each, medians)"
mkdir -p "$work/portable"
(cd "$work/portable" && python3 -m zipfile -e "$zip" .)
folder=$(dirname "$(find "$work/portable" -name marrowick.exe | head -n 1)")
cp build/windows-bench/bench/startup/marrowick-startup-bare.exe "$folder/"
# Milliseconds from the start to the window on screen, and the peak resident
# memory of the process in KiB, when the window shows.
measure() {
    local exe=$1 title=$2 started id pid program
    started=$(date +%s%N)
    (cd "$folder" && exec wine "./$exe" 2>>"$work/wine.log") &
    program=$!
    id=$(window "$title" 60)
    [[ -n $id ]] || fail "$exe showed no window"
    echo -n "$((($(date +%s%N) - started) / 1000000)) "
    sleep 1
    pid=$(pgrep -f "${exe//./\\.}\$" | head -n 1)
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
    point_at "$id" 100 100
    xdotool key alt+F4
    wait "$program"
}
for _ in 1 2 3 4 5; do
    measure marrowick.exe Marrowick >>"$work/app"
    measure marrowick-startup-bare.exe marrowick-startup-bare >>"$work/bare"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
app_ms=$(cut -d' ' -f1 "$work/app" | median)
bare_ms=$(cut -d' ' -f1 "$work/bare" | median)
app_kib=$(cut -d' ' -f2 "$work/app" | median)
bare_kib=$(cut -d' ' -f2 "$work/bare" | median)
echo "start-up: marrowick $app_ms ms, bare Qt window $bare_ms ms," \
    "ratio $(awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "peak memory: marrowick $app_kib KiB, bare Qt window $bare_kib KiB," \
    "ratio $(awk -v a="$app_kib" -v b="$bare_kib" 'BEGIN { printf "%.2f", a / b }')"
