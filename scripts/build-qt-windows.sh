#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64, posix threads) from Debian's own
# qt6-base source package, once: the result is kept in a cache folder outside
# the work tree, named for the Qt version and every option below, and a later
# run with the same version and options only prints its path. A missing or
# unfinished cache is built again from scratch.
#
# Usage: scripts/build-qt-windows.sh        (as root on Debian 12)
# Prints the install prefix on its last line of standard output.
# Environment: MARROWICK_CACHE_DIR (default /var/cache/marrowick),
# MARROWICK_QT_JOBS (parallel build jobs, default the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

version=6.4.2
# Only what the application and its tests load: Core, Gui, Widgets, Test, the
# windows and offscreen platforms and the Windows styles. Debian's source has
# no tablet header (wintab.h). With OpenGL off, 6.4.2's windows platform
# still compiles its dynamic-GL branch unless that feature is off too.
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DINPUT_openssl=no
)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
compiler=$(x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1 || true)
key=$(printf '%s\n' "$version" "${options[@]}" "$compiler" | sha256sum | cut -c1-12)
cache=${MARROWICK_CACHE_DIR:-/var/cache/marrowick}
prefix=$cache/qt-$version-mingw-w64-$key
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

"$root/scripts/setup.sh"

. "$root/scripts/debian-source.sh"
debian_source_enable

work=$cache/qt-$version-work
rm -rf "$work" "$prefix"
mkdir -p "$work"
debian_source_download qt6-base "$work"
tar -xf "$work"/qt6-base_"$version"*.orig.tar.* -C "$work"
src=$(find "$work" -maxdepth 1 -type d -name "qtbase-everywhere-src-$version*" | head -n 1)

started=$SECONDS
cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}" >"$work/configure.log"
cmake --build "$work/build" --parallel "${MARROWICK_QT_JOBS:-$(nproc)}" >"$work/build.log"
cmake --install "$work/build" --strip >"$work/install.log"
touch "$prefix/.complete"
echo "Qt $version for Windows built in $((SECONDS - started)) s into $prefix" >&2
rm -rf "$work"
echo "$prefix"
