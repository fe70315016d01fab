#!/bin/sh
# Runs a Windows program of the cross-build under Wine (the tests' emulator).
#
# Wine run by root may write any file, read-only ones included, where Windows
# refuses even its administrators. So as root the program runs as the user
# nobody, in a Wine prefix of that user's own, whenever that user can read it
# and the test data; otherwise as root, with a warning.
set -eu
: "${WINEDEBUG:=-all}"
# No Mono or Gecko at the prefix's first start: the tests need neither.
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
# The compiler's runtime DLLs, and the folders of the DLLs the programs load
# (Qt's, libcurl's), where Windows would look beside the program: those the
# test registration names in MARROWICK_WINE_DLL_DIRS (Unix folders separated
# by colons, as cmake/Marrowick.cmake sets it) and any the caller names in
# Windows' form in MARROWICK_WINE_DLL_PATH (separated by semicolons).
compiler=x86_64-w64-mingw32-g++-posix
runtime="Z:$(dirname "$($compiler -print-file-name=libstdc++-6.dll)");Z:$(dirname "$($compiler -print-file-name=libwinpthread-1.dll)")"
dlls=
set -f
old_ifs=$IFS
IFS=:
for dir in ${MARROWICK_WINE_DLL_DIRS:-}; do
    dlls="${dlls}Z:$dir;"
done
IFS=$old_ifs
set +f
WINEPATH="${MARROWICK_WINE_DLL_PATH:+$MARROWICK_WINE_DLL_PATH;}$dlls$runtime"
export WINEDEBUG WINEDLLOVERRIDES WINEPATH
# Wine keeps the QT_ variables of Unix programs away from Windows programs;
# a WINE in front of the name hands them over (QT_QPA_PLATFORM for the tests).
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "WINE$name=\$$name"
    export "WINE$name"
done

wine=$(command -v wine || command -v wine64 || true)
if [ -z "$wine" ]; then
    echo "wine-run.sh: Wine is not installed (Debian: apt-get install wine wine64)" >&2
    exit 127
fi
if [ "$(id -u)" -ne 0 ]; then
    exec "$wine" "$@"
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
user=nobody
uid=$(id -u "$user")
gid=$(id -g "$user")
as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }

readable=yes
for path in "$@"; do
    case "$path" in
        *.exe) as_user test -r "$path" || readable=no ;;
    esac
done
as_user test -r "$source_dir/tests/data" || readable=no
if [ "$readable" = no ]; then
    echo "wine-run.sh: $user cannot read the program or the test data; running as root," \
        "where Wine lets read-only files be written" >&2
    exec "$wine" "$@"
fi

home=${MARROWICK_WINE_HOME:-${TMPDIR:-/tmp}/marrowick-wine-$uid}
if [ -L "$home" ]; then
    echo "wine-run.sh: $home is a symbolic link; refusing to use it" >&2
    exit 1
fi
if [ ! -d "$home" ]; then
    mkdir -m 700 "$home"
    chown "$uid:$gid" "$home"
fi
if [ "$(stat -c %u "$home")" != "$uid" ]; then
    echo "wine-run.sh: $home does not belong to $user" >&2
    exit 1
fi
exec setpriv --reuid="$uid" --regid="$gid" --clear-groups \
    env HOME="$home" WINEPREFIX="$home/prefix" "$wine" "$@"
