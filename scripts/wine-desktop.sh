# shellcheck shell=bash
# Windows programs used as a user uses them, under Wine on a virtual X display
# of their own (sourced, not run, after scripts/lib.sh; by
# scripts/test-windows-app.sh and bench/startup/windows.sh). The sourcing
# script defines fail MESSAGE, which reports and exits.

# start_display WORK
# Starts Xvfb on a free display, its log in WORK, and exports DISPLAY; `xvfb`
# holds its process id, for the caller to end it. No window manager runs
# there, so windows show without frames.
start_display() {
    local display_file=$1/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$display_file" \
        >"$1/xvfb.log" 2>&1 &
    # shellcheck disable=SC2034 # the sourcing script's cleanup ends it
    xvfb=$!
    for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
    [[ -s $display_file ]] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
    DISPLAY=":$(cat "$display_file")"
    export DISPLAY
}

# fresh_wine_prefix FOLDER LOG
# Wine as a user has it: nothing of the build machine on the DLL path, no Qt
# variables, a new prefix in FOLDER (wineboot's output in LOG).
fresh_wine_prefix() {
    local name
    unset WINEPATH
    for name in $(env | sed -n 's/^\(\(WINE\)\?QT_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$name"; done
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    quietly "$2" wineboot --init
    wineserver -w
}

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
# A PNG screenshot of window $1 into the file $2.
shot() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"; }
