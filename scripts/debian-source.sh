# Debian's source packages, for the scripts that build a library for Windows
# from them (sourced, not run). The sources come from the archive the machine
# already uses, checked against its signed index by apt.

# Adds a deb-src entry for every Debian archive the machine installs from,
# once, and reads its index.
debian_source_enable() {
    local sources=/etc/apt/sources.list.d/marrowick-deb-src.sources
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
    (cd "$2" && apt-get source --download-only -qq "$1" >/dev/null)
}

# Downloads source package $1 into folder $2 and unpacks it there as $2/source,
# with Debian's patches (its security fixes among them) applied; the files are
# checked against the .dsc.
debian_source_unpack() {
    debian_source_download "$1" "$2"
    dpkg-source -x "$2"/"$1"_*.dsc "$2/source" >"$2/unpack.log" 2>&1 ||
        { cat "$2/unpack.log" >&2; return 1; }
}
