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
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"

# Only what the application and its tests load: Core, Gui, Widgets, Test, the
# windows and offscreen platforms and the Windows styles. Debian's source has
# no tablet header (wintab.h). With OpenGL off, 6.4.2's windows platform
# still compiles its dynamic-GL branch unless that feature is off too. No
# image format plugin (the icon is built in), no Direct2D platform, no
# Markdown: each is a library of its own to compile that nothing loads.
# Direct2D itself stays on: without it QtGui leaves out the DirectWrite
# font database that the windows platform links against.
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
    -DFEATURE_printsupport=ON
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_direct2d1_1=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_ico=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DINPUT_openssl=no
)

windows_build_version() { version=6.4.2; }
# The upstream sources that Debian's package carries, without its patches.
windows_build_sources() {
    debian_source_download qt6-base "$1"
    tar -xf "$1"/qt6-base_"$version"*.orig.tar.* -C "$1"
    # shellcheck disable=SC2034 # read by cached_windows_build
    source_dir=$(find "$1" -maxdepth 1 -type d -name "qtbase-everywhere-src-$version*" | head -n 1)
}

# Its build tools (moc, uic) are the build machine's own Qt's.
cached_windows_build qt Qt x86_64-w64-mingw32-g++-posix "${MARROWICK_QT_JOBS:-$(nproc)}" \
    "${options[@]}" -- \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
