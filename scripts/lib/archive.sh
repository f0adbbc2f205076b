# SPDX-License-Identifier: ISC
# Debian's archive, for the VMs' kernels, the Debian system image and the
# packages' build chroots: the mirror, found among the machine's own apt
# sources (never written anywhere), apt run on one suite with a
# configuration of our own (sources, lists and cache in the VM cache, never
# the machine's: no root needed, nothing of the system changed), and the
# cache those go into, each thing made once.

# The Debian release of the system image, the packages' build chroots and
# testbeds, and the busybox the VMs run: one name for all of them, and its
# number, which names the system image and its test (package.debianNN-system).
VM_SUITE=bookworm
VM_RELEASE=12
DEBIAN_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

# The cache is the user's own: root boots the kernels it holds, so a directory
# that someone else made (or could write to) is refused.
vm_cache_dir() {
    local home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
    echo "${IOPORT_VM_CACHE:-${XDG_CACHE_HOME:-${home:?no home directory for the VM cache}/.cache}/ioport-vm}"
}

vm_check_cache() {
    local cache=$1
    mkdir -p -m 700 "$cache" 2>/dev/null
    if [ -L "$cache" ] || [ ! -d "$cache" ] || [ ! -O "$cache" ] ||
        [ -n "$(find "$cache" -maxdepth 0 -perm /022)" ]; then
        echo "refusing the VM cache $cache: it must be a directory that only $(id -un) owns and can write to" >&2
        exit 1
    fi
}

# vm_mirror_candidates FILE...: the addresses of the deb entries in apt
# source files (one-line and deb822 forms), in order, each once.
vm_mirror_candidates() {
    cat "$@" 2>/dev/null |
        awk '/^deb[ \t]/ { sub(/\[[^]]*\][ \t]+/, ""); print $2 }
             /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
             /^URIs:/ && deb { for (i = 2; i <= NF; i++) print $i }
             /^[ \t]*$/ { deb = 0 }' | awk '!seen[$0]++'
}

# vm_is_debian_archive URI: whether URI serves the suite VM_SUITE with a Release file
# signed by Debian's archive keys. Other repositories (Docker's, Ubuntu's, a
# vendor's) fail here, whatever their suites are called.
vm_is_debian_archive() {
    local release status
    release=$(mktemp "${TMPDIR:-/tmp}/ioport-release.XXXXXX")
    /usr/lib/apt/apt-helper download-file "$1/dists/$VM_SUITE/InRelease" "$release" >/dev/null 2>&1 &&
        gpgv --keyring "$DEBIAN_KEYRING" "$release" >/dev/null 2>&1
    status=$?
    rm -f "$release"
    return $status
}

# vm_debian_mirror [SOURCE-FILE...]: IOPORT_DEBIAN_MIRROR if set, otherwise
# the first entry of the apt sources (the machine's own by default) that is
# a Debian archive.
vm_debian_mirror() {
    local uri
    [ $# -gt 0 ] || set -- /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
    for uri in ${IOPORT_DEBIAN_MIRROR:-$(vm_mirror_candidates "$@")}; do
        if vm_is_debian_archive "$uri"; then
            echo "$uri"
            return 0
        fi
    done
    local where="none of the machine's apt sources"
    [ -z "${IOPORT_DEBIAN_MIRROR:-}" ] || where=$IOPORT_DEBIAN_MIRROR
    echo "no Debian archive found: $where serves $VM_SUITE signed by $DEBIAN_KEYRING;" \
        "name one in IOPORT_DEBIAN_MIRROR" >&2
    return 1
}

# vm_apt DIR COMMAND ARGUMENT...: apt-get or apt-cache on the suite whose
# configuration is in DIR.
vm_apt() {
    local dir=$1 command=$2
    shift 2
    "$command" -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/none" \
        -o Dir::Etc::Preferences="$dir/none/preferences" -o Dir::Etc::PreferencesParts="$dir/none" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o APT::Architectures::=i386 -o Debug::NoLocking=1 "$@"
}

# vm_depends DIR PACKAGE PREFIX: the first dependency of PACKAGE whose name
# starts with PREFIX, without the architecture apt adds to a foreign one
# (awk reads to the end: no broken pipe).
vm_depends() {
    vm_apt "$1" apt-cache depends "$2" | awk -v prefix="$3" \
        '$1 == "Depends:" && index($2, prefix) == 1 && !found { sub(/:.*/, "", $2); print $2; found = 1 }'
}

# vm_holds TREE PATH...: whether TREE, a directory or a tarball just made,
# holds every PATH; names the first it lacks. mmdebstrap succeeds, leaving
# a small tree, even where its apt installed nothing: what a tree is for is
# checked before it is cached as made.
vm_holds() {
    local tree=$1 list path
    shift
    if [ -d "$tree" ]; then
        list=$(cd "$tree" && find . -path ./proc -prune -o -print)
    else
        list=$(tar -tf "$tree") || return 1
    fi
    for path in "$@"; do
        if ! grep -qxF "./$path" <<<"$list"; then
            echo "made $(basename "$tree") without $path (did apt install anything?): not kept" >&2
            return 1
        fi
    done
}

# vm_once READY TEXT MAKE: unless READY CACHE holds, runs MAKE CACHE WORK as
# a step, under the cache's lock, so that VM tests started together on an
# empty cache wait for one run of it; WORK is a scratch directory in the cache,
# gone afterwards. MAKE moves its results into place only when they are
# whole.
vm_once() {
    local ready=$1 text=$2 make=$3 cache
    cache=$(vm_cache_dir)
    vm_check_cache "$cache"
    "$ready" "$cache" && return 0
    exec 9>"$cache/lock"
    flock 9
    if ! "$ready" "$cache"; then
        step "$text (once, into $cache)" vm_in_scratch "$make" "$cache"
    fi
    exec 9>&-
}
vm_in_scratch() {
    local work
    work=$(mktemp -d "$2/$1.XXXXXX") || return 1
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    "$1" "$2" "$work"
}
