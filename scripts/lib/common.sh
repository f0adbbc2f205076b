# SPDX-License-Identifier: ISC
# Shared by the project's scripts: installing what is missing, and building.
# Set-up is quiet: one line for what it does and how long it took, the full
# log in a file whose path is printed only if a step fails.

# What building the tool and its packages needs; what configuring the test
# suites and the host's own suites add; and what only the tests of one label
# need (man, docs, lint; clang for fuzz and compilers), installed by
# scripts/test where one of them is selected.
BUILD_PACKAGES="cmake make g++ g++-multilib binutils bash-builtins dpkg-dev"
TEST_PACKAGES="libgtest-dev qemu-user-static strace libcap2-bin git busybox dash"
MAN_PACKAGES="mandoc man-db groff"
DOCS_PACKAGES="systemd ansible-core"
LINT_PACKAGES="shellcheck"

# step TEXT COMMAND...: runs the command with its output in a log file, and
# stops the script if it fails. The command runs in a subshell with -e on,
# and is not the condition of an if: there bash would ignore -e all the way
# down, and a failure in the middle of a function would go unnoticed. The
# functions it runs check their commands all the same.
step() {
    local text=$1 start=$SECONDS log status
    shift
    log=$(mktemp "${TMPDIR:-/tmp}/ioport-setup.XXXXXX")
    printf '%s ... ' "$text" >&2
    set +e
    (set -e; "$@") >"$log" 2>&1
    status=$?
    set -e
    if [ $status = 0 ]; then
        echo "done ($((SECONDS - start)) s)" >&2
        rm -f "$log"
    else
        echo "failed; the full log is $log" >&2
        tail -5 "$log" | sed 's/^/  /' >&2
        exit 1
    fi
}

# Another apt or dpkg (unattended upgrades, a second terminal) may hold the
# package system's locks: wait up to ten minutes for them rather than fail at
# once. apt-get install waits itself (DPkg::Lock::Timeout); update does not
# wait for the lists' lock, so it is tried again while that is held.
apt_locked() { lslocks --noheadings --output PATH 2>/dev/null | grep -q '^/var/lib/\(dpkg\|apt\)/'; }
apt_install() {
    local waited=0
    until apt-get update -q; do
        apt_locked && [ $waited -lt 600 ] || return 1
        sleep 5
        waited=$((waited + 5))
    done
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends "$@"
}

# ensure_packages PACKAGE...: installs the missing ones when run as root;
# otherwise names the one command that would, and stops.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages; as root, run:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    if apt_locked; then
        echo "another apt or dpkg holds the package system's lock: waiting for it, up to ten minutes" >&2
    fi
    step "installing ${missing[*]}" apt_install "${missing[@]}"
    INSTALLED="${INSTALLED-} ${missing[*]}"
}

# ensure_clang: clang, with the sanitizer runtime that matches the clang++
# the build will find.
ensure_clang() {
    ensure_packages clang
    local major
    major=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p;q')
    ensure_packages "libclang-rt-$major-dev"
}

# selects_tests [CTEST-ARGUMENT...]: whether ctest, with these arguments
# (the tests preset), selects any test. Its list is read whole: a reader
# that stops at the first match (grep -q) would kill ctest with SIGPIPE,
# which pipefail reports as a failure.
selects_tests() {
    local list
    list=$(ctest --preset tests -N "$@" | sed -n '/^ *Test *#/p') || return 1
    [ -n "$list" ]
}

# build_all [PRESET]: configures and builds both executables (i386 first:
# the tests in the x86_64 tree run it too); the 64-bit tree with PRESET
# (x86_64 by default; tests adds every suite).
build_all() {
    step "building i386" build_preset i386
    step "building ${1:-x86_64}" build_preset "${1:-x86_64}"
}

build_preset() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" && cmake --build --preset "$preset" --parallel "$(nproc)"
}
