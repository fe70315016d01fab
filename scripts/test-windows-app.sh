#!/usr/bin/env bash
# Uses the Windows application the way a Windows user would, under Wine on a
# virtual X display (Xvfb) with Qt's real windows platform, in a fresh Wine
# prefix:
#   installs dist/marrowick-VERSION-windows-x64.exe silently (/S), starts
#   the program, checks the main window, opens the
#   help window with a click on a blue label, converts tests/data/sb202106.asc
#   through both dialogs by typing paths and compares the price list with the
#   Linux build's bytes, shows the failure box of a bad base unit, closes the
#   window (exit code 0), checking that it left no registry key of Qt's, and
#   uninstalls (/S), checking that nothing is left, in the registry neither.
# On the way it saves the Windows screenshots into docs/screenshots/ and
# measures start-up time and peak memory of the application against a bare
# Qt window built the same way (from the portable zip's folder).
#
# Usage: scripts/test-windows-app.sh        (as root on Debian 12)
# Builds the packages first (scripts/package-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/package-windows.sh >/dev/null
installer=$(ls dist/marrowick-*-windows-x64.exe)
zip=$(ls dist/marrowick-*-windows-x64.zip)

# The Linux build's bytes are the reference.
cmake --preset dev >/dev/null
cmake --build --preset dev --target marrowick-convert >/dev/null
# The bare window of the start-up comparison, against the same Qt.
MARROWICK_QT_PREFIX=$(scripts/build-qt-windows.sh | tail -n 1)
cmake --preset windows-release -B build/windows-bench -DMARROWICK_BUILD_BENCHMARKS=ON \
    -DMARROWICK_QT_PREFIX="$MARROWICK_QT_PREFIX" >/dev/null
cmake --build build/windows-bench --target marrowick-startup-bare >/dev/null

work=$(mktemp -d /tmp/marrowick-windows-app.XXXXXX)
display_file=$work/display
xvfb=
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; fi
    [[ -n ${MARROWICK_KEEP_WORK:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test-windows-app: FAILED: $*" >&2
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  window $id: \"$(xdotool getwindowname "$id" 2>/dev/null)\"" \
            "$(xdotool getwindowgeometry "$id" 2>/dev/null | tr -s '\n ' ' ')" >&2
    done
    [[ -n ${DISPLAY:-} ]] && xwd -silent -root | xwdtopnm 2>/dev/null |
        pnmtopng >"$root/build/windows-app-failure.png" 2>/dev/null &&
        echo "test-windows-app: the screen at the failure: build/windows-app-failure.png" >&2
    exit 1
}
step() { echo "== $*"; }

# A display of its own; no window manager, so windows show without frames.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$display_file" \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
[[ -s $display_file ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$display_file")"
export DISPLAY

# Wine as a user has it: nothing of the build machine on the DLL path, no Qt
# variables, a prefix of its own.
unset WINEPATH
for name in $(env | sed -n 's/^\(\(WINE\)\?QT_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$name"; done
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wineboot --init >/dev/null 2>&1
wineserver -w

# Windows' form of a path under this folder (Wine maps Z: to /).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The window id of the visible top-level window titled exactly $1, waiting up
# to $2 seconds (default 30); empty when there is none.
window() {
    local title=$1 deadline=$((SECONDS + ${2:-30})) id
    while :; do
        for id in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
            if [[ $(xdotool getwindowname "$id" 2>/dev/null) == "$title" ]]; then
                echo "$id"
                return
            fi
        done
        ((SECONDS < deadline)) || return 0
        sleep 0.1
    done
}
gone() {
    local deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)); do
        [[ -z $(window "$1" 0) ]] && return
        sleep 0.1
    done
    fail "the window \"$1\" is still open"
}
# Keys go to the window under the pointer (no window manager gives focus).
point_at() { xdotool mousemove --window "$1" "$2" "$3"; }
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}
shot() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"; }
# Screenshots of window $1 into $2 until their pixels pass the check $3 of
# pixels.py (a window under load draws late); what the check says is in
# $work/pixels.txt.
shot_until() {
    for _ in $(seq 20); do
        shot "$1" "$2"
        python3 "$work/pixels.py" "$3" "$2" >"$work/pixels.txt" && return 0
        sleep 0.5
    done
    return 1
}
cat >"$work/pixels.py" <<'PY'
import subprocess, sys
mode, path = sys.argv[1:3]
ppm = subprocess.run(["pngtopnm", path], capture_output=True, check=True).stdout
header = ppm.split(b"\n", 3)
width, height = map(int, header[1].split())
pixels = header[3]
def rgb(x, y):
    i = 3 * (y * width + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]
if mode == "painted":
    sys.exit(0 if len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) > 2 else 1)
def blue(p): return p[2] > 150 and p[2] > p[0] + 60 and p[2] > p[1] + 60
def dark(p): return max(p) < 110
labels = [("Label1", 64, 16, blue), ("Label3", 8, 40, blue), ("Label5", 136, 72, dark),
          ("Label2", 8, 96, blue), ("Label4", 8, 120, blue)]
ok = True
for name, left, top, ink in labels:
    columns = [x for x in range(left, width) for y in range(top, top + 13) if ink(rgb(x, y))]
    if not columns:
        print(f"{name}: no text drawn"); ok = False
    elif max(columns) >= width - 4:
        print(f"{name}: the text reaches the window's edge (column {max(columns)})"); ok = False
    else:
        print(f"{name}: text from column {min(columns)} to {max(columns)} of {width}")
sys.exit(0 if ok else 1)
PY
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }
# Presses keys $4... with the pointer at $2,$3 in window $1 until the
# clipboard matches the pattern $5 (a window under load may miss the first).
copy_until() {
    local id=$1 x=$2 y=$3 keys=$4 pattern=$5
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        printf '' | xclip -selection clipboard
        point_at "$id" "$x" "$y"
        sleep 0.2
        # $keys is a list of keys, one word each.
        # shellcheck disable=SC2086
        xdotool key $keys
        sleep 0.5
        grep -q "$pattern" <<<"$(clipboard)" && return 0
    done
    return 1
}
# Replaces the text of the base unit box with $2, checked through the clipboard.
type_base_unit() {
    for _ in 1 2 3 4 5; do
        click_at "$1" 20 18
        xdotool key ctrl+a
        xdotool type "$2"
        copy_until "$1" 20 18 'ctrl+a ctrl+c' "^$2\$" && return 0
    done
    fail "the base unit box does not take '$2'; it holds '$(clipboard)'"
}
# Types a path into the file dialog titled $1 and accepts it.
choose_in_dialog() {
    local dialog
    dialog=$(window "$1")
    [[ -n $dialog ]] || fail "the dialog \"$1\" did not open"
    point_at "$dialog" 325 200
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 5 "$(windows_path "$2")"
    xdotool key Return
    gone "$1"
}

step "install silently"
wine "$installer" /S
wineserver -w
user_folder=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
programs=$user_folder/AppData/Local/Programs/Marrowick
menu=$user_folder/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Marrowick
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowick'
# Where the installer notes its folder (below it, Marrowick\Marrowick).
vendor_key='HKCU\Software\Marrowick'
# Where Qt's own widgets keep their settings; the application stores none.
qt_key='HKCU\Software\QtProject'
for file in marrowick.exe marrowick-convert.exe help.html Uninstall.exe; do
    [[ -f $programs/$file ]] || fail "the installer left out $file"
done
shortcut=$(find "$menu" -maxdepth 1 -name '*.lnk' 2>/dev/null | head -n 1) || true
[[ -n $shortcut ]] || fail "the installer made no Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no entry among the installed programs"
wine reg query "$vendor_key" >/dev/null 2>&1 || fail "the installer noted its folder nowhere"

step "start"
# Started as its Start-menu entry starts it, but by wine itself, which hands
# back the program's exit code.
(
    cd "$work"
    set +e
    wine "$programs/marrowick.exe" 2>"$work/wine.log"
    echo $? >"$work/exit-code"
) &
starter=$!
main=$(window Marrowick 60)
[[ -n $main ]] || fail "no window titled Marrowick"
geometry=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
[[ $geometry == 293x145 ]] || fail "the main window is $geometry, not 293x145"
# Five labels in their places, the four links blue, every one whole: no ink
# in the last columns, where a label cut by the window's edge would end.
drawn=yes
shot_until "$main" "$work/main.png" labels || drawn=no
cat "$work/pixels.txt"
[[ $drawn == yes ]] || fail "the labels are not drawn as designed"
copy_until "$main" 20 18 'ctrl+a ctrl+c' '^100$' ||
    fail "the base unit box holds '$(clipboard)', not 100"

step "a click on a blue label opens the help page"
click_at "$main" 100 22
help=$(window Form2)
[[ -n $help ]] || fail "no help window after a click on the label"
shot_until "$help" "$work/help.png" painted || fail "the help window draws nothing"
copy_until "$help" 100 100 'ctrl+a ctrl+c' 'Choose a base dollar unit of bonds' ||
    fail "the help window does not show the help page"
xdotool key Escape
gone Form2

step "convert through both dialogs"
cp tests/data/sb202106.asc "$work/values.asc"
build/dev/cli/marrowick-convert "$work/values.asc" "$work/linux.csv"
click_at "$main" 60 76
choose_in_dialog Open "$work/values.asc"
choose_in_dialog "Save As" "$work/prices.csv"
for _ in $(seq 300); do cmp -s "$work/prices.csv" "$work/linux.csv" && break; sleep 0.1; done
cmp "$work/prices.csv" "$work/linux.csv" || fail "the price list differs from the Linux build's"
echo "$(wc -c <"$work/prices.csv") bytes, the same as the Linux build's"

step "a bad base unit shows its failure box"
type_base_unit "$main" abc
click_at "$main" 60 76
choose_in_dialog Open "$work/values.asc"
choose_in_dialog "Save As" "$work/bad.csv"
box=$(window marrowick)
[[ -n $box ]] || fail "no failure box titled marrowick"
copy_until "$box" 20 20 ctrl+c "^'abc' is not a valid integer value.\$" ||
    fail "the failure box says: $(clipboard)"
shot_until "$box" "$work/failure.png" painted || fail "the failure box draws nothing"
xdotool key Return
gone marrowick

step "close"
point_at "$main" 150 140
xdotool key alt+F4
wait "$starter"
[[ $(cat "$work/exit-code") == 0 ]] || fail "the program ended with exit code $(cat "$work/exit-code")"
# Until Wine has let go of the program, its files are in use.
wineserver -w
# The file dialogs read Qt's settings; reading creates no key.
wine reg query "$qt_key" >/dev/null 2>&1 && fail "the application left the registry key $qt_key"

step "uninstall silently"
wine "$programs/Uninstall.exe" /S
wineserver -w
for _ in $(seq 300); do [[ -e $programs ]] || break; sleep 0.1; done
[[ ! -e $programs ]] || fail "left behind: $(cd "$programs" && find . -mindepth 1 | head)"
[[ ! -e $menu ]] || fail "the Start-menu entry is left behind"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the entry among the installed programs is left behind"
wine reg query "$vendor_key" >/dev/null 2>&1 && fail "the registry key $vendor_key is left behind"

mkdir -p docs/screenshots
cp "$work/main.png" docs/screenshots/windows-main-window.png
cp "$work/help.png" docs/screenshots/windows-help-window.png
cp "$work/failure.png" docs/screenshots/windows-failure-box.png

step "start-up against a bare Qt window (portable folder, 5 runs each, medians)"
mkdir -p "$work/portable"
(cd "$work/portable" && python3 -m zipfile -e "$root/$zip" .)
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
echo "test-windows-app: passed"
