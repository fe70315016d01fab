#!/usr/bin/env bash
# Builds the Debian package of a build tree, unpacks it into an empty folder
# and runs what it holds: marrowick-convert on the example value file, and the
# desktop application, started through its link on PATH, far enough to load
# its help page from beside its executable.
#
# Usage: test-package.sh BUILD_DIR EXAMPLE_VALUE_FILE BUILD_TREE_CONVERTER HAS_APP(0|1)
set -euo pipefail
build=$1
example=$2
reference=$3
has_app=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
cleanup() {
    if [ -s "$work/app.pid" ]; then kill "$(cat "$work/app.pid")" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian: cmake, dpkg-dev)"
done

# cpack's own staging folder is inside the build tree; one package run at a time.
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "expected one .deb, found: ${debs[*]}"; fi
deb=${debs[0]}
echo "Built $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libc6* ]] || fail "no dependencies found by dpkg-shlibdeps: '$depends'"
# A converter that downloads needs the certificates it checks servers against,
# and a libcurl that knows the options it sets (dpkg-shlibdeps sees symbols only).
if "$reference" --help 2>&1 | grep -q -- --fetch; then
    [[ $depends == *ca-certificates* ]] || fail "the package does not depend on ca-certificates"
    [[ $depends == *"libcurl4 (>= 7.85.0)"* ]] ||
        fail "the package does not depend on libcurl4 (>= 7.85.0): '$depends'"
fi

root=$work/root
dpkg -x "$deb" "$root"

# The command-line converter: the same bytes as the build tree's.
installed="$root/usr/bin/marrowick-convert"
[ -x "$installed" ] || fail "no usr/bin/marrowick-convert in the package"
"$installed" "$example" "$work/installed.csv"
"$reference" "$example" "$work/reference.csv"
[ -s "$work/installed.csv" ] || fail "the installed converter wrote nothing"
cmp "$work/installed.csv" "$work/reference.csv" || fail "installed and built converters differ"
echo "usr/bin/marrowick-convert converted the example: $(wc -l <"$work/installed.csv") lines"

# The download part lies apart and is loaded only by a download: the
# converter names no network library, and finds the part where it is
# installed (an unreachable server is as far as a test without network goes).
if "$reference" --help 2>&1 | grep -q -- --fetch; then
    [ -f "$root/usr/lib/marrowick/marrowick-fetch.so" ] || fail "no usr/lib/marrowick/marrowick-fetch.so"
    if grep -q libcurl "$installed"; then fail "usr/bin/marrowick-convert names libcurl"; fi
    fetched=$("$installed" --api-base http://127.0.0.1:1 --fetch 2023-05 "$work/fetched.csv" 2>&1 || true)
    [[ $fetched == "Cannot reach the server: "* ]] ||
        fail "the installed converter did not load its download part: $fetched"
    echo "usr/bin/marrowick-convert loads its download part from usr/lib/marrowick"
fi

man_page="$root/usr/share/man/man1/marrowick-convert.1.gz"
[ -f "$man_page" ] || fail "no man page"
# Its footer names the version of the program it describes.
version=$("$installed" --version | sed -n 's/^marrowick-convert //p')
[ -n "$version" ] || fail "usr/bin/marrowick-convert --version names no version"
title=$(zcat "$man_page" | sed -n '/^\.TH /p')
[[ $title == *" \"Marrowick $version\" "* ]] || fail "the man page is not of version $version: $title"
if command -v groff >/dev/null; then
    warnings=$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "man page: $warnings"
fi

if [ "$has_app" != 1 ]; then
    echo "No desktop application in this build; package checked without it."
    exit 0
fi

for tool in desktop-file-validate appstreamcli xvfb-run xdotool strace; do
    command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/debian-packages.txt)"
done

# The application's folder, reached through the link on PATH.
link="$root/usr/bin/marrowick"
[ -L "$link" ] || fail "usr/bin/marrowick is not a link"
executable=$(readlink -f "$link")
[ "$executable" = "$root/usr/lib/marrowick/marrowick" ] || fail "the link leads to $executable"
[ -x "$executable" ] || fail "$executable is not executable"
[ -f "$(dirname "$executable")/help.html" ] || fail "no help.html beside $executable"
# Without the window's font the labels fall back to a wider face and are cut.
[[ $depends == *fonts-freefont-ttf* ]] || fail "the package does not depend on the window's font"

desktop=$(ls "$root"/usr/share/applications/*.desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
png="$root/usr/share/icons/hicolor/32x32/apps/$icon.png"
svg="$root/usr/share/icons/hicolor/scalable/apps/$icon.svg"
[[ $(file -b "$png") == "PNG image data, 32 x 32,"* ]] || fail "$png: $(file -b "$png")"
grep -q '<svg ' "$svg" || fail "no SVG icon at $svg"
echo "Desktop entry, metainfo and icons are in place"

# Start the application through the link on a virtual display, click one of
# the instruction labels, and watch it open the help page beside it. A label
# may sit a little off its designed place, so each of the four is tried.
cat >"$work/session.sh" <<'EOF'
set -euo pipefail
work=$1 link=$2
export QT_QPA_PLATFORM=xcb  # a real window on the virtual display, whatever the caller set
strace -f -qq -e trace=openat -o "$work/open.log" "$link" &
tracer=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Marrowick$' | head -n 1) || true
[ -n "$main" ] || { echo "the main window did not appear"; exit 1; }
pid=$(xdotool getwindowpid "$main")
echo "$pid" >"$work/app.pid"
shown=no
# Design positions (client area) of Label3, Label2, Label4 and Label1.
for spot in "20 46" "20 102" "20 126" "80 22"; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$main" $spot click 1
    if timeout 10 xdotool search --sync --onlyvisible --name '^Form2$' >/dev/null; then
        shown=yes
        break
    fi
done
kill "$pid"
wait "$tracer" || true
[ "$shown" = yes ] || { echo "no help window after clicking the instruction labels"; exit 1; }
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$work" "$link" ||
    fail "the installed application did not show its help window"
page="$root/usr/lib/marrowick/help.html"
grep -E "openat\(AT_FDCWD, \"$page\", O_RDONLY[^)]*\) = [0-9]+$" "$work/open.log" >/dev/null ||
    { grep help.html "$work/open.log" >&2 || true; fail "the application did not read $page"; }
echo "usr/bin/marrowick started and read its help page usr/lib/marrowick/help.html"
echo "Package test passed"
