# shellcheck shell=bash
# What the scripts share (sourced, not run): a step whose output goes to a log
# that is shown when the step fails, the machine's set-up once per run,
# Debian's source packages, and the cache of libraries built for Windows.

marrowick_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The scripts' own logs (build/ is not tracked).
marrowick_logs=$marrowick_root/build/logs

# quietly LOG COMMAND [ARG...]
# Runs COMMAND with its standard output and error in the file LOG (a bare
# name is a file in build/logs, the scripts' own logs), silently when it
# succeeds. Ninja and CMake write compiler errors to standard output, so when
# it fails the log's last lines and its path go to standard error and
# COMMAND's exit status is returned (which ends a script under set -e).
quietly() {
    local log=$1 status=0
    shift
    [[ $log == */* ]] || log=$marrowick_logs/$log
    mkdir -p "$(dirname "$log")"
    "$@" >"$log" 2>&1 || status=$?
    if ((status != 0)); then
        {
            echo "== the last 40 lines of $log:"
            tail -n 40 "$log"
            echo "== $* failed with exit status $status; its whole output is in $log"
        } >&2
    fi
    return "$status"
}

# setup_machine
# Runs scripts/setup.sh unless a script further out in this run already did:
# it exports MARROWICK_SETUP_DONE, which the scripts it starts inherit.
setup_machine() {
    if [[ -n ${MARROWICK_SETUP_DONE:-} ]]; then
        return 0
    fi
    "$marrowick_root/scripts/setup.sh"
    export MARROWICK_SETUP_DONE=1
}

# Debian's source packages, for the libraries built for Windows from them. The
# sources come from the archive the machine already uses, checked against its
# signed index by apt.

# Adds a deb-src entry for every Debian archive the machine installs from,
# once, and reads its index.
debian_source_enable() {
    local sources=/etc/apt/sources.list.d/marrowick-deb-src.sources
    # shellcheck disable=SC2016 # apt's own field syntax, not the shell's
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
        return 0
    fi
    {
        if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
        fi
        if [[ -f /etc/apt/sources.list ]]; then
            grep -E '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' || true
        fi
    } >"$sources.tmp"
    mv "$sources.tmp" "$sources"
    apt-get update -qq
}

# The Debian version of source package $1 that debian_source_download fetches
# (security updates included), such as 7.88.1-10+deb12u15.
debian_source_version() {
    local version
    version=$(apt-get source --print-uris -qq "$1" 2>/dev/null |
        sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p" | head -n 1)
    if [[ -z $version ]]; then
        echo "No Debian source package $1 in the archive's index" >&2
        return 1
    fi
    echo "$version"
}

# Downloads source package $1 into folder $2: the upstream tarball, Debian's
# changes and the .dsc that lists them.
debian_source_download() {
    # apt downloads as its own user where that user may write the folder.
    if id _apt >/dev/null 2>&1; then chown _apt "$2"; fi
    (cd "$2" && quietly "$2/download.log" apt-get source --download-only -qq "$1")
}

# Downloads source package $1 into folder $2 and unpacks it there as $2/source,
# with Debian's patches (its security fixes among them) applied; the files are
# checked against the .dsc.
debian_source_unpack() {
    debian_source_download "$1" "$2"
    quietly "$2/unpack.log" dpkg-source -x "$2"/"$1"_*.dsc "$2/source"
}

# cached_windows_build NAME TITLE COMPILER JOBS OPTION... [-- UNKEYED-OPTION...]
# Builds a CMake project for 64-bit Windows with the mingw-w64 toolchain once,
# into a cache folder outside the work tree, and prints that folder (the
# install prefix) on the last line of standard output. The folder is
#   ${MARROWICK_CACHE_DIR:-/var/cache/marrowick}/NAME-VERSION-mingw-w64-KEY
# (VERSION without a Debian revision); KEY hashes the whole version, every
# OPTION and the first line of `COMPILER --version`, so a change of any of them
# builds a new folder. A folder without its .complete stamp is built again from
# scratch. UNKEYED-OPTIONs are CMake options of the build machine's own paths.
# The caller defines these functions, which cached_windows_build calls:
#   windows_build_version         sets `version` (it may need the archive's
#                                 index: a first failure is not final)
#   windows_build_sources WORK    fetches the sources into the folder WORK and
#                                 sets `source_dir` to their top folder
#   windows_build_finish PREFIX   optional: installs what CMake does not
# The set-up is run only when the cache has to be built.
cached_windows_build() {
    local name=$1 title=$2 compiler=$3 jobs=$4
    shift 4
    local keyed=() unkeyed=()
    while (($# > 0)); do
        if [[ $1 == -- ]]; then
            shift
            unkeyed=("$@")
            break
        fi
        keyed+=("$1")
        shift
    done
    local cache=${MARROWICK_CACHE_DIR:-/var/cache/marrowick}
    local version='' source_dir='' prefix='' work started
    if windows_build_locate 2>/dev/null && [[ -f $prefix/.complete ]]; then
        echo "$prefix"
        return 0
    fi

    # The compiler, and the archive's index, which may name a newer version
    # than the one looked for above.
    setup_machine
    debian_source_enable
    windows_build_locate
    if [[ -f $prefix/.complete ]]; then
        echo "$prefix"
        return 0
    fi

    work=$cache/$name-$version-work
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    windows_build_sources "$work"
    started=$SECONDS
    quietly "$work/configure.log" cmake -S "$source_dir" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$marrowick_root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${unkeyed[@]}" "${keyed[@]}"
    quietly "$work/build.log" cmake --build "$work/build" --parallel "$jobs"
    quietly "$work/install.log" cmake --install "$work/build" --strip
    if declare -F windows_build_finish >/dev/null; then
        windows_build_finish "$prefix"
    fi
    touch "$prefix/.complete"
    echo "$title $version for Windows built in $((SECONDS - started)) s into $prefix" >&2
    rm -rf "$work"
    echo "$prefix"
}

# Sets `version` and `prefix` for cached_windows_build, for the version the
# archive offers and the compiler installed now.
windows_build_locate() {
    windows_build_version || return 1
    local line key
    line=$("$compiler" --version 2>/dev/null | head -n 1 || true)
    key=$(printf '%s\n' "$version" "${keyed[@]}" "$line" | sha256sum | cut -c1-12)
    prefix=$cache/$name-${version%%-*}-mingw-w64-$key
}
