# Shell functions the scripts share: installing Debian packages and building one configuration.
# Source it from bash; it sets ZAM_ROOT to the top of the source tree.

ZAM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The Debian packages each configuration needs are listed in
# scripts/packages/NAME.list, one a line, with # comments.
ZAM_PACKAGE_LISTS=$ZAM_ROOT/scripts/packages

# apt-get waits up to ten minutes for another apt or dpkg to let go of its
# locks, rather than failing at once.
ZAM_APT_WAIT=(-o DPkg::Lock::Timeout=600)

# zam_as_root COMMAND...: runs COMMAND as root, through sudo when not root already.
zam_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# zam_is_installed PACKAGE: whether dpkg has PACKAGE installed. A name without
# ":arch" means the machine's own architecture (or an architecture-independent package).
zam_is_installed() {
    local arch
    case $1 in
        *:*) arch=${1##*:} ;;
        *) arch="$(dpkg --print-architecture)|all" ;;
    esac
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
        grep -Eqx "installed ($arch)"
}

# zam_install_packages PACKAGE...: installs with apt-get those of the packages
# that are missing. When none is missing it does nothing, so a warm machine
# needs no network. It never removes a package to make room: apt-get stops.
# With ZAM_NO_INSTALL=1 it installs nothing and only names what is missing, for
# machines where these come from elsewhere.
zam_install_packages() {
    local missing=() package
    for package in "$@"; do
        zam_is_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "${ZAM_NO_INSTALL:-}" = 1 ]; then
        echo "Not installing (ZAM_NO_INSTALL=1), missing: ${missing[*]}" >&2
        return 0
    fi
    echo "Installing ${missing[*]}"
    zam_as_root apt-get "${ZAM_APT_WAIT[@]}" update
    zam_as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get "${ZAM_APT_WAIT[@]}" install -y --no-install-recommends --no-remove -- "${missing[@]}"
}

# zam_list_packages NAME...: prints the packages of the lists NAME..., one a line.
zam_list_packages() {
    local name
    for name in "$@"; do
        [ -f "$ZAM_PACKAGE_LISTS/$name.list" ] || { echo "no package list $name" >&2; return 1; }
    done
    for name in "$@"; do
        sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$ZAM_PACKAGE_LISTS/$name.list"
    done
}

# zam_install_lists NAME...: installs what is missing of the lists NAME...
zam_install_lists() {
    local packages
    packages=$(zam_list_packages "$@") || return 1
    # shellcheck disable=SC2086  # one package a line
    zam_install_packages $packages
}

# zam_add_i386_architecture: lets dpkg install i386 packages beside the
# machine's own (with ZAM_NO_INSTALL=1 it only says so when that is missing).
zam_add_i386_architecture() {
    if dpkg --print-foreign-architectures | grep -qx i386; then
        :
    elif [ "${ZAM_NO_INSTALL:-}" = 1 ]; then
        echo "Not adding (ZAM_NO_INSTALL=1), missing: the i386 architecture in dpkg" >&2
    else
        zam_as_root dpkg --add-architecture i386
    fi
}

# zam_jobs: the number of parallel jobs, one per core.
zam_jobs() {
    nproc 2>/dev/null || echo 2
}

# zam_build DIR CMAKE_OPTION...: configures the tree into the build directory
# DIR (absolute, or relative to the tree) with Ninja and the given options,
# then builds it on every core.
zam_build() {
    local dir=$1
    [[ $dir == /* ]] || dir=$ZAM_ROOT/$dir
    shift
    cmake -S "$ZAM_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$(zam_jobs)"
}
