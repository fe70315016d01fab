#!/usr/bin/env bash
# Uses the Windows application the way a Windows user would, under Wine on a
# virtual X display (Xvfb) with Qt's real windows platform, in a fresh Wine
# prefix:
#   installs dist/marrowick-VERSION-windows-x64.exe silently (/S), starts
#   the program, checks the main window, opens the
#   help window with a click on a blue label, converts tests/data/sb202106.asc
#   through both dialogs by typing paths and compares the price list with the
#   Linux build's bytes, opens examples/bonds.csv in "My bonds" from a folder
#   whose name is not ASCII, values it from the same file and compares the
#   saved report with the Linux converter's and the text of its PDF, downloads the latest month through the Download…
#   button from a local API on the loopback address and compares that price
#   list with the Linux converter's, shows the failure box of a download the
#   server refuses (404) and of a bad base unit, closes the
#   window (exit code 0), checking that it left no registry key of Qt's, and
#   uninstalls (/S), checking that nothing is left, in the registry neither.
#
# Usage: scripts/test-windows-app.sh [--screenshots FOLDER]   (as root on Debian 12)
# Builds the packages first (scripts/package-windows.sh). With --screenshots
# it saves the screenshots of the main window, the help window, the download
# dialog, the bonds window and the failure box into FOLDER (scripts/screenshots.sh --windows names docs/screenshots/).
# The Linux build whose bytes are the reference is build/dev, or
# $MARROWICK_WINDOWS_APP_BUILD_DIR.
set -euo pipefail
screenshots=
if [[ ${1:-} == --screenshots ]]; then
    screenshots=$(realpath -m "${2:?usage: scripts/test-windows-app.sh [--screenshots FOLDER]}")
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
# shellcheck source=scripts/wine-desktop.sh
. scripts/wine-desktop.sh
setup_machine

quietly windows-app-package.log bash scripts/package-windows.sh
installer=$(ls dist/marrowick-*-windows-x64.exe)
zip=$(ls dist/marrowick-*-windows-x64.zip)

# The Linux build's bytes are the reference.
linux=${MARROWICK_WINDOWS_APP_BUILD_DIR:-build/dev}
quietly windows-app-linux-configure.log cmake --preset dev -B "$linux"
quietly windows-app-linux-build.log \
    cmake --build "$linux" --target marrowick-convert marrowick-local-api

work=$(mktemp -d /tmp/marrowick-windows-app.XXXXXX)
xvfb=
api=
cleanup() {
    if [[ -n $api ]]; then kill "$api" 2>/dev/null || true; fi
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
    # A message box says what went wrong in the application: Ctrl+C copies it.
    local box
    box=$(window marrowick 0)
    if [[ -n $box ]]; then
        printf '' | xclip -selection clipboard
        xdotool mousemove --window "$box" 20 20 key ctrl+c
        sleep 0.5
        echo "  the box titled marrowick says: $(clipboard)" >&2
    fi
    [[ -n ${DISPLAY:-} ]] && xwd -silent -root | xwdtopnm 2>/dev/null |
        pnmtopng >"$root/build/windows-app-failure.png" 2>/dev/null &&
        echo "test-windows-app: the screen at the failure: build/windows-app-failure.png" >&2
    if [[ -s $work/wine.log ]]; then
        echo "test-windows-app: the last lines Wine wrote:" >&2
        tail -n 20 "$work/wine.log" >&2
    fi
    exit 1
}

# Nothing to choose, so no page to choose it on.
nsis_script=$(find build/windows-release/packages/_CPack_Packages -name project.nsi | head -n 1)
[[ -n $nsis_script ]] || fail "no installer script in build/windows-release/packages/_CPack_Packages"
if grep -q 'MUI_PAGE_COMPONENTS' "$nsis_script"; then
    fail "the installer shows a page of components"
fi
step() { echo "== $*"; }

# Both packages carry the download part and the libcurl it loads.
for file in marrowick-fetch.dll libcurl.dll; do
    python3 -c 'import sys, zipfile; sys.exit(not any(n.endswith("/" + sys.argv[2]) for n in zipfile.ZipFile(sys.argv[1]).namelist()))' \
        "$zip" "$file" || fail "the portable zip leaves out $file"
done

start_display "$work"
fresh_wine_prefix "$work/prefix" windows-app-wineboot.log

# Screenshots of window $1 into $2 until their pixels pass the check $3 of
# scripts/check-pixels.py (a window under load draws late); what the check
# says is in $work/pixels.txt.
shot_until() {
    for _ in $(seq 20); do
        shot "$1" "$2"
        python3 "$root/scripts/check-pixels.py" "$3" "$2" >"$work/pixels.txt" && return 0
        sleep 0.5
    done
    return 1
}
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
# Puts a path into the name box of the file dialog titled $1, checked
# through the clipboard, and accepts it. The path is pasted: xdotool types
# letters that are not ASCII into Wine as other letters or none.
choose_in_dialog() {
    local dialog path
    path=$(windows_path "$2")
    dialog=$(window "$1")
    [[ -n $dialog ]] || fail "the dialog \"$1\" did not open"
    for _ in 1 2 3 4 5; do
        printf '%s' "$path" | xclip -selection clipboard
        point_at "$dialog" 325 200
        sleep 0.3
        xdotool key ctrl+a ctrl+v
        sleep 0.3
        copy_until "$dialog" 325 200 'ctrl+a ctrl+c' . && [[ $(clipboard) == "$path" ]] && break
    done
    [[ $(clipboard) == "$path" ]] ||
        fail "the name box of the dialog \"$1\" holds '$(clipboard)', not '$path'"
    xdotool key Return
    gone "$1"
}

# Clicks Download… until the download dialog opens (a window under load may
# miss the first click); its window id.
open_download_dialog() {
    local id
    for _ in 1 2 3 4 5; do
        click_at "$main" 240 76
        id=$(window "Download values" 6)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
    done
    fail "no download dialog after a click on Download…"
}
# Accepts the download dialog (the latest month, as at every start) until the
# save dialog opens: a click on OK, which lies left of Cancel at the dialog's
# bottom right, or Return where the dialog missed the click. A key goes only
# to a dialog still open, so that it cannot reach the save dialog or the main
# window instead. The dialog is looked up each time: Wine may give a dialog
# shown again a new X window.
accept_download_dialog() {
    local id size width height
    for _ in 1 2 3 4 5; do
        id=$(window "Download values" 6)
        [[ -n $id ]] || break
        size=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p') || true
        [[ -n $size ]] || continue
        width=${size%x*}
        height=${size#*x}
        click_at "$id" $((width - 130)) $((height - 24)) 2>/dev/null || true
        [[ -n $(window "Save As" 15) ]] && return 0
        if [[ -n $(window "Download values" 0) ]]; then
            point_at "$id" $((width - 130)) $((height - 24)) 2>/dev/null || true
            xdotool key Return
            [[ -n $(window "Save As" 15) ]] && return 0
        fi
    done
    [[ -n $(window "Save As" 15) ]] && return 0
    fail "the download dialog does not take OK"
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
for file in marrowick.exe marrowick-convert.exe marrowick-fetch.dll libcurl.dll help.html Uninstall.exe; do
    [[ -f $programs/$file ]] || fail "the installer left out $file"
done
shortcut=$(find "$menu" -maxdepth 1 -name '*.lnk' 2>/dev/null | head -n 1) || true
[[ -n $shortcut ]] || fail "the installer made no Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no entry among the installed programs"
wine reg query "$vendor_key" >/dev/null 2>&1 || fail "the installer noted its folder nowhere"

step "a local API for the downloads"
# The tests' local API on the loopback address, which programs under Wine
# reach as Linux ones do: it answers the Linux converter's download of the
# latest month and the application's (two requests each), then 404.
mkfifo "$work/api-input"
"$linux/tests/server/marrowick-local-api" --months 3 --not-found-after 4 \
    <"$work/api-input" >"$work/api-output" &
api=$!
# Held open until the end: the server serves until its input ends.
exec {api_input}>"$work/api-input"
for _ in $(seq 100); do [[ -s $work/api-output ]] && break; sleep 0.1; done
api_base=$(head -n 1 "$work/api-output")
[[ $api_base == http://127.0.0.1:* ]] || fail "the local API did not start"
"$linux/cli/marrowick-convert" --api-base "$api_base" --fetch latest "$work/linux-fetched.csv"

step "start"
# Started as its Start-menu entry starts it, but by wine itself, which hands
# back the program's exit code; its downloads go to the local API.
(
    cd "$work"
    set +e
    MARROWICK_API_BASE=$api_base wine "$programs/marrowick.exe" 2>"$work/wine.log"
    echo $? >"$work/exit-code"
) &
starter=$!
main=$(window Marrowick 60)
[[ -n $main ]] || fail "no window titled Marrowick"
geometry=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
# "My bonds…" lies in the free space where its text fits there, else in a
# row of its own below the designed controls.
case $geometry in
293x145) bonds_button=(247 103) ;;
293x178) bonds_button=(40 157) ;;
*) fail "the main window is $geometry, not 293x145 (or 293x178 with a row for My bonds…)" ;;
esac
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
"$linux/cli/marrowick-convert" "$work/values.asc" "$work/linux.csv"
click_at "$main" 60 76
choose_in_dialog Open "$work/values.asc"
choose_in_dialog "Save As" "$work/prices.csv"
for _ in $(seq 300); do cmp -s "$work/prices.csv" "$work/linux.csv" && break; sleep 0.1; done
cmp "$work/prices.csv" "$work/linux.csv" || fail "the price list differs from the Linux build's"
echo "$(wc -c <"$work/prices.csv") bytes, the same as the Linux build's"

step "My bonds: a bonds file in a folder whose name is not ASCII, values from a file, the report"
bonds_dir="$work/Bönds Ä"
mkdir -p "$bonds_dir"
cp examples/bonds.csv "$bonds_dir/bonds.csv"
"$linux/cli/marrowick-convert" --bonds "$bonds_dir/bonds.csv" --report "$work/values.asc" \
    "$work/linux-report.csv"
# A window under load may miss the first click.
bonds=
for _ in 1 2 3 4 5; do
    click_at "$main" "${bonds_button[@]}"
    bonds=$(window "My bonds" 6)
    [[ -n $bonds ]] && break
done
[[ -n $bonds ]] || fail "no window titled My bonds after a click on My bonds…"
# Into the empty table, so that the window's keys reach it.
click_at "$bonds" 480 250
xdotool key ctrl+o
choose_in_dialog Open "$bonds_dir/bonds.csv"
# Keys go to the window last clicked: the table below its ten rows.
click_at "$bonds" 480 330
xdotool key alt+v
choose_in_dialog Open "$work/values.asc"
click_at "$bonds" 480 330
xdotool key alt+r
choose_in_dialog "Save As" "$bonds_dir/report.csv"
for _ in $(seq 300); do cmp -s "$bonds_dir/report.csv" "$work/linux-report.csv" && break; sleep 0.1; done
cmp "$bonds_dir/report.csv" "$work/linux-report.csv" ||
    fail "the report differs from the Linux converter's"
echo "$(wc -c <"$bonds_dir/report.csv") bytes, the same as the Linux converter's report"
# The same report as a PDF: its text holds every serial number and the total.
click_at "$bonds" 480 330
xdotool key ctrl+shift+p
choose_in_dialog "Save As" "$bonds_dir/report.pdf"
for _ in $(seq 300); do [[ -s $bonds_dir/report.pdf ]] && break; sleep 0.1; done
[[ -s $bonds_dir/report.pdf ]] || fail "Save as PDF wrote no file"
pdftotext -layout "$bonds_dir/report.pdf" "$work/report.txt" ||
    fail "the saved PDF cannot be read"
# shellcheck disable=SC2016 # the dollar sign is Python's text, not the shell's
total=$(awk -F, '$1 == "Total" { print $7 }' "$work/linux-report.csv" |
    python3 -c 'import sys; print("${:,.2f}".format(float(sys.stdin.read())))')
for expected in C123456789EE Q987654321I M1234567E F12345678S L5555555EE "$total"; do
    grep -qF -- "$expected" "$work/report.txt" || fail "the saved PDF does not hold $expected"
done
echo "the PDF holds every serial number and the total $total"
shot_until "$bonds" "$work/bonds.png" painted || fail "the bonds window draws nothing"
# Nothing changed, so it closes without a question.
point_at "$bonds" 480 250
xdotool key alt+F4
gone "My bonds"

step "download the latest month through the Download… button"
months=$(open_download_dialog)
shot_until "$months" "$work/download.png" painted || fail "the download dialog draws nothing"
# OK, with the latest month chosen as at every start.
accept_download_dialog
choose_in_dialog "Save As" "$work/fetched.csv"
for _ in $(seq 300); do cmp -s "$work/fetched.csv" "$work/linux-fetched.csv" && break; sleep 0.1; done
cmp "$work/fetched.csv" "$work/linux-fetched.csv" ||
    fail "the downloaded price list differs from the Linux converter's"
echo "$(wc -c <"$work/fetched.csv") bytes, the same as the Linux converter's download"
# The list is written before the progress dialog, titled as the download
# dialog is, closes: the next step must not take one for the other.
gone "Download values"
# Then a box says what was written.
box=$(window marrowick)
[[ -n $box ]] || fail "no box titled marrowick says what the download wrote"
copy_until "$box" 20 20 ctrl+c "^Saved 2023-05: 1,368 prices in fetched.csv.\$" ||
    fail "the box after the download says: $(clipboard)"
xdotool key Return
gone marrowick

step "a download the server refuses shows its failure box"
open_download_dialog >/dev/null
accept_download_dialog
choose_in_dialog "Save As" "$work/refused.csv"
box=$(window marrowick)
[[ -n $box ]] || fail "no failure box titled marrowick after a refused download"
copy_until "$box" 20 20 ctrl+c \
    "^The server answered with HTTP status 404: Not Found: The requested resource could not be found.\$" ||
    fail "the failure box says: $(clipboard)"
xdotool key Return
gone marrowick
[[ ! -e $work/refused.csv ]] || fail "a refused download wrote its price list"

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

exec {api_input}>&-
wait "$api" || true
api=

step "uninstall silently"
wine "$programs/Uninstall.exe" /S
wineserver -w
for _ in $(seq 300); do [[ -e $programs ]] || break; sleep 0.1; done
[[ ! -e $programs ]] || fail "left behind: $(cd "$programs" && find . -mindepth 1 | head)"
[[ ! -e $menu ]] || fail "the Start-menu entry is left behind"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the entry among the installed programs is left behind"
wine reg query "$vendor_key" >/dev/null 2>&1 && fail "the registry key $vendor_key is left behind"

if [[ -n $screenshots ]]; then
    mkdir -p "$screenshots"
    cp "$work/main.png" "$screenshots/windows-main-window.png"
    cp "$work/help.png" "$screenshots/windows-help-window.png"
    cp "$work/failure.png" "$screenshots/windows-failure-box.png"
    cp "$work/download.png" "$screenshots/windows-download-dialog.png"
    cp "$work/bonds.png" "$screenshots/windows-bonds-window.png"
fi

echo "test-windows-app: passed"
