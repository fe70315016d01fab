#!/usr/bin/env bash
# Unpacks the complete cpp-httplib header from Debian's own cpp-httplib source
# package (Debian's patches applied), once, into a cache folder outside the
# work tree named for its Debian version. The Windows fetch tests compile it
# in: the header Debian installs leaves the code to a Linux library.
#
# Usage: scripts/httplib-windows.sh        (as root on Debian 12)
# Prints the folder that holds httplib.h on its last line of standard output.
# Environment: MARROWICK_CACHE_DIR (default /var/cache/marrowick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib.sh
. "$root/scripts/lib.sh"

cache=${MARROWICK_CACHE_DIR:-/var/cache/marrowick}
debian_source_enable
version=$(debian_source_version cpp-httplib)
folder=$cache/cpp-httplib-$version
if [[ -f $folder/.complete ]]; then
    echo "$folder"
    exit 0
fi

work=$cache/cpp-httplib-$version-work
rm -rf "$work" "$folder"
mkdir -p "$work" "$folder"
debian_source_unpack cpp-httplib "$work"
install -m 644 "$work/source/httplib.h" "$work/source/LICENSE" "$folder/"
touch "$folder/.complete"
rm -rf "$work"
echo "$folder"
