# Shell functions for the Windows configurations of scripts/test (--win32 and
# --win64): the cross-built libraries, and the Wine environment and session
# the tests run in. Source it from bash after common.sh.

# zam_win32_setup BUILD_DIR [ARCH]: installs the cross compilers for ARCH
# (i686, the default, or x86_64) and Wine, builds the Windows libraries once
# (scripts/win32-deps), and exports the Wine settings. BUILD_DIR is absolute
# or relative to the tree.
# Sets ZAM_WIN32_PREFIX to the libraries' prefix, which the calling shell
# holds (a shared lock on PREFIX.lock, on ZAM_WIN32_LOCK) until it exits,
# ZAM_MINGW_TRIPLET to the compilers' target and ZAM_MINGW_TOOLCHAIN to its
# CMake toolchain file.
zam_win32_setup() {
    local dir dll build=$1 arch=${2:-i686} runtime
    [[ $build == /* ]] || build=$ZAM_ROOT/$build
    ZAM_MINGW_TRIPLET=$arch-w64-mingw32
    ZAM_MINGW_TOOLCHAIN=$ZAM_ROOT/cmake/$ZAM_MINGW_TRIPLET.cmake
    if [ "$arch" = i686 ]; then
        zam_add_i386_architecture  # for wine32
        zam_install_lists win32
        export WINEARCH=win32
        runtime=(libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    else
        zam_install_lists win64
        export WINEARCH=win64
        runtime=(libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    fi
    zam_win32_hold_prefix "$arch"
    # A build made against an older recipe's prefix starts afresh: its nested
    # package builds would keep what they found there.
    if [ -f "$build/CMakeCache.txt" ] &&
        ! grep -qx "CMAKE_PREFIX_PATH:[A-Z]*=$ZAM_WIN32_PREFIX" "$build/CMakeCache.txt"; then
        rm -rf "$build"
    fi

    # What the toolchain may find besides CMAKE_PREFIX_PATH: the prefixes that
    # the package tests install into, all inside the build directory.
    export ZAM_FIND_ROOT_PATH=$build
    # One Wine prefix per build directory, made on first use.
    export WINEPREFIX=$build-wine WINEDEBUG=-all
    # The runs that scripts/win32-run repeated after Wine's own crash.
    export ZAM_WINE_RERUN_LOG=$build-wine-reruns.log
    rm -f "$ZAM_WINE_RERUN_LOG"
    # No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Where Windows programs find the DLLs that are not beside them: OpenCV's
    # and the MinGW runtime's (libstdc++, libgcc_s, libwinpthread).
    WINEPATH="$ZAM_WIN32_PREFIX/bin"
    for dll in "${runtime[@]}"; do
        dir=$(dirname "$(readlink -f "$("$ZAM_MINGW_TRIPLET-g++-posix" -print-file-name="$dll")")")
        case ";$WINEPATH;" in *";$dir;"*) ;; *) WINEPATH="$WINEPATH;$dir" ;; esac
    done
    export WINEPATH
}

# zam_win32_hold_prefix ARCH: builds the prefix when missing, then holds it. Another
# recipe's win32-deps may remove it between the two steps; then it is built again.
zam_win32_hold_prefix() {
    while :; do
        ZAM_WIN32_PREFIX=$("$ZAM_ROOT/scripts/win32-deps" "$1")
        exec {ZAM_WIN32_LOCK}>"$ZAM_WIN32_PREFIX.lock"
        flock -s "$ZAM_WIN32_LOCK"
        [ -d "$ZAM_WIN32_PREFIX" ] && return 0
        exec {ZAM_WIN32_LOCK}>&-
    done
}

# zam_wine_session_start: sets up the prefix and keeps its Wine server running,
# so that parallel tests share it rather than race to start servers of their
# own, and Wine's own processes are not started by a test (whose pipes they
# would hold open).
zam_wine_session_start() {
    mkdir -p "$WINEPREFIX"
    wineserver -p
    # Without WINEPATH: a 64-bit prefix made with the MinGW runtime's folders
    # on it is left unable to load kernel32.dll.
    env -u WINEPATH wineboot -i >/dev/null 2>&1
}

# zam_wine_session_end: stops the server and waits until Wine's own processes
# are gone, then names the runs repeated after Wine's own crash.
zam_wine_session_end() {
    if [ -s "${ZAM_WINE_RERUN_LOG:-}" ]; then
        echo "Runs repeated after Wine crashed (SIGSEGV): $(wc -l <"$ZAM_WINE_RERUN_LOG")"
        cat "$ZAM_WINE_RERUN_LOG"
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
