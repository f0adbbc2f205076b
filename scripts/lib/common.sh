# Shared by the project's scripts: installing what is missing, and building.

# The Debian packages every build and test needs.
BUILD_PACKAGES="cmake make g++ g++-multilib binutils libgtest-dev qemu-user-static strace mandoc lintian clang libclang-rt-14-dev"

# ensure_packages PACKAGE...: installs the missing ones when run as root;
# otherwise names the one command that would, and stops.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages; as root, run:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}" >&2
    apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build_all: configures and builds both executables (i386 first: the tests in
# the x86_64 tree run it too).
build_all() {
    local preset
    for preset in i386 x86_64; do
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" --parallel "$(nproc)"
    done
}
