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
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"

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

# The version the archive offers now, security updates included.
windows_build_version() { version=$(debian_source_version curl); }
windows_build_sources() {
    debian_source_unpack curl "$1"
    if [[ ! -f $1/curl_$version.dsc ]]; then
        echo "The archive no longer offers curl $version; run again" >&2
        exit 1
    fi
    source_dir=$1/source
}
# The licence travels with the DLL (the Windows packages ship it).
windows_build_finish() { install -m 644 "$source_dir/COPYING" "$1/COPYING"; }

cached_windows_build curl libcurl x86_64-w64-mingw32-gcc-posix "${MARROWICK_CURL_JOBS:-$(nproc)}" \
    "${options[@]}"
