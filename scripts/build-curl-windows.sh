#!/usr/bin/env bash
# Builds libcurl for 64-bit Windows (mingw-w64, posix threads) from Debian's
# own curl source package with Debian's patches, once: the result is kept in a
# cache folder outside the work tree, named for the Debian version and every
# option below, and a later run with the same version and options only prints
# its path. A missing or unfinished cache is built again from scratch.
#
# Usage: scripts/build-curl-windows.sh        (as root on Debian 12)
# Prints the install prefix on its last line of standard output.
# Environment: MARROWICK_CACHE_DIR (default /var/cache/marrowick),
# MARROWICK_CURL_JOBS (parallel build jobs, default the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. "$root/scripts/debian-source.sh"

# A shared libcurl.dll for what marrowick-convert --fetch speaks: HTTP and
# HTTPS over Windows' own TLS (Schannel) and certificate store, so no OpenSSL
# and no CA bundle are shipped, and no path of the build machine is built in.
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DBUILD_CURL_EXE=OFF
    -DBUILD_TESTING=OFF
    -DHTTP_ONLY=ON
    -DCURL_USE_SCHANNEL=ON
    -DCURL_USE_OPENSSL=OFF
    -DCURL_CA_BUNDLE=none
    -DCURL_CA_PATH=none
    -DCURL_USE_LIBSSH2=OFF
    -DUSE_LIBIDN2=OFF
    -DCURL_ZLIB=OFF
    -DCURL_BROTLI=OFF
    -DCURL_ZSTD=OFF
    -DUSE_NGHTTP2=OFF
    -DCURL_USE_LIBPSL=OFF
)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
compiler=$(x86_64-w64-mingw32-gcc-posix --version 2>/dev/null | head -n 1 || true)
cache=${MARROWICK_CACHE_DIR:-/var/cache/marrowick}
# The cache of the version the archive offers now.
locate_prefix() {
    version=$(debian_source_version curl) || return 1
    key=$(printf '%s\n' "$version" "${options[@]}" "$compiler" | sha256sum | cut -c1-12)
    prefix=$cache/curl-${version%%-*}-mingw-w64-$key
}
if locate_prefix 2>/dev/null && [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

# The machine's packages and the archive's index, which may name a newer
# version than the one looked for above.
"$root/scripts/setup.sh"
debian_source_enable
locate_prefix
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

work=$cache/curl-$version-work
rm -rf "$work" "$prefix"
mkdir -p "$work"
debian_source_unpack curl "$work"
if [[ ! -f $work/curl_$version.dsc ]]; then
    echo "The archive no longer offers curl $version; run again" >&2
    exit 1
fi

started=$SECONDS
cmake -S "$work/source" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}" >"$work/configure.log"
cmake --build "$work/build" --parallel "${MARROWICK_CURL_JOBS:-$(nproc)}" >"$work/build.log"
cmake --install "$work/build" --strip >"$work/install.log"
# The licence travels with the DLL (the Windows packages ship it).
install -m 644 "$work/source/COPYING" "$prefix/COPYING"
touch "$prefix/.complete"
echo "libcurl $version for Windows built in $((SECONDS - started)) s into $prefix" >&2
rm -rf "$work"
echo "$prefix"
