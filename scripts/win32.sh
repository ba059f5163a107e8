# Shell functions for the 32-bit Windows configuration of scripts/test: the
# cross-built libraries, and the Wine environment and session the tests run in.
# Source it from bash after common.sh.

# zam_win32_setup BUILD_DIR: installs the cross compilers and Wine, builds the
# Windows libraries once (scripts/win32-deps), and exports the Wine settings.
# BUILD_DIR is absolute or relative to the tree.
# Sets ZAM_WIN32_PREFIX to the libraries' prefix, which the calling shell
# holds (a shared lock on PREFIX.lock, on ZAM_WIN32_LOCK) until it exits.
zam_win32_setup() {
    local dir build=$1
    [[ $build == /* ]] || build=$ZAM_ROOT/$build
    zam_add_i386_architecture  # for wine32
    zam_install_lists win32
    zam_win32_hold_prefix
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
    export WINEPREFIX=$build-wine WINEARCH=win32 WINEDEBUG=-all
    # The runs that scripts/win32-run repeated after Wine's own crash.
    export ZAM_WINE_RERUN_LOG=$build-wine-reruns.log
    rm -f "$ZAM_WINE_RERUN_LOG"
    # No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Where Windows programs find the DLLs that are not beside them: OpenCV's
    # and the MinGW runtime's (libstdc++, libgcc_s_dw2, libwinpthread).
    WINEPATH="$ZAM_WIN32_PREFIX/bin"
    for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
        dir=$(dirname "$(readlink -f "$(i686-w64-mingw32-g++-posix -print-file-name="$dll")")")
        case ";$WINEPATH;" in *";$dir;"*) ;; *) WINEPATH="$WINEPATH;$dir" ;; esac
    done
    export WINEPATH
}

# zam_win32_hold_prefix: builds the prefix when missing, then holds it. Another
# recipe's win32-deps may remove it between the two steps; then it is built again.
zam_win32_hold_prefix() {
    while :; do
        ZAM_WIN32_PREFIX=$("$ZAM_ROOT/scripts/win32-deps")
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
    wineboot -i >/dev/null 2>&1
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
