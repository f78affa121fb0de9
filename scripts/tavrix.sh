#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs what is missing, builds, and runs the
# server or every test.
#   scripts/tavrix.sh run    set up, build, run the server under Wine
#   scripts/tavrix.sh test   set up, build, run the unit tests (plain and sanitized), the
#                            fuzzers, the benchmarks once briefly and the end-to-end tests of
#                            the real program under Wine and of the native one on Xvfb and
#                            on a headless sway
#   scripts/tavrix.sh bench  set up, build, run the benchmarks in full
#   scripts/tavrix.sh run-native  set up, build and run the native Linux server on this
#                            X or Wayland display
#   scripts/tavrix.sh package  set up, build the release packages into dist/: the Debian
#                            package of Debian 12 and of 13 (the other release's in a clean
#                            root of it), and a zip and an installer for each Windows build
#   scripts/tavrix.sh deb    set up and build the Debian package alone, for this release
#   scripts/tavrix.sh test-release [SUITE]  as root: in a clean root of that Debian release
#                            (trixie unless named), build every tree and run the unit tests
#                            and the native server's tests and package test
#   scripts/tavrix.sh test-desktops [SUITE]  as root: GNOME and KDE of that Debian release
#                            (trixie unless named) in a clean root, with the native server
# Every build is a CMake preset (CMakePresets.json); its folder is build/<folder of the preset>.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
DIST="$ROOT/dist"
# What the native server and its Debian package are built with.
DEB_BUILD_PACKAGES=(cmake g++ make pkg-config libgtest-dev python3 dbus-daemon dpkg-dev
                    libx11-dev libx11-xcb-dev libxcb1-dev libxtst-dev libxrandr-dev libglib2.0-dev
                    libavahi-client-dev libavahi-glib-dev libwayland-dev libwayland-bin
                    libxkbcommon-dev libgdk-pixbuf-2.0-dev wayland-protocols)
# libclang-rt-dev is the runtime of the release's default clang, whichever version that is.
PACKAGES=("${DEB_BUILD_PACKAGES[@]}" libbenchmark-dev clang libclang-rt-dev xvfb iproute2
          wine wine64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix openbox zenity
          xdotool xclip x11-utils avahi-daemon avahi-utils python3-gi sway xdg-desktop-portal
          lintian mmdebstrap nsis p7zip-full)
# GNOME and KDE with their portals (KDE's on Qt 5 or 6 by release, each needing its Wayland
# plugin), and what their tests read the desktops through.
DESKTOP_PACKAGES=(kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde gnome-shell
                  xdg-desktop-portal-gnome dbus-user-session at-spi2-core gir1.2-atspi-2.0
                  python3-gi libglib2.0-bin libcap2-bin adwaita-icon-theme procps qtwayland5
                  qt6-wayland)
NATIVE_SERVER="$BUILD/linux/src/tavrix-server"
BENCH_PROGRAM="$BUILD/bench/tests/bench/tavrix_bench"
E2E_BENCH="$ROOT/tests/bench/e2e_bench.py"

log() { printf '== %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

setup() {
    install_packages "${PACKAGES[@]}"
}

install_packages() {  # package names: those not installed yet
    local missing=() package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${missing[@]}" >/dev/null
}

build_preset() {  # preset name
    (cd "$ROOT" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j2)
}

test_preset() {  # preset name, log file: the preset's tests, their output kept in the log
    (cd "$ROOT" && ctest --preset "$1") 2>&1 | tee "$2"
}

build_windows() {
    build_preset windows
    build_preset windows64
}

# The shipped program is 32-bit. Where the kernel can't run 32-bit code (and so there is no
# 32-bit Wine), the same sources built for 64-bit Windows stand in.
pick_wine() {
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
        WINE=/usr/lib/wine/wine
        WINESERVER_BIN=/usr/lib/wine/wineserver32
        WINDOWS_BUILD="$BUILD/win32"
    else
        WINE=/usr/lib/wine/wine64
        WINESERVER_BIN=/usr/lib/wine/wineserver64
        WINDOWS_BUILD="$BUILD/win64"
    fi
    [ -x "$WINESERVER_BIN" ] || WINESERVER_BIN="$(command -v wineserver)"
}

# The Windows programs built, and where the end-to-end tests and benchmarks find them and
# Wine.
windows_under_wine() {
    build_windows
    pick_wine
    export TAVRIX_WINE="$WINE" TAVRIX_WINESERVER="$WINESERVER_BIN"
    export TAVRIX_SERVER_EXE="$WINDOWS_BUILD/src/TavrixServer.exe"
    # Both builds, for the tests that read a program file rather than run it.
    export TAVRIX_SERVER_EXES="$BUILD/win32/src/TavrixServer.exe:$BUILD/win64/src/TavrixServer.exe"
    export TAVRIX_PROBE_EXE="$WINDOWS_BUILD/tests/win32/TavrixProbe.exe"
}

# The Wine suites make their prefixes in a folder of this run's own. Whatever Wine still runs
# there when they end (a suite cut short by its timeout has no clean-up of its own) is ended
# on that prefix alone, by its wineserver, as this script exits.
WINE_RUNS=""
wine_runs_folder() {
    if [ -z "$WINE_RUNS" ]; then
        WINE_RUNS="$(mktemp -d "${TMPDIR:-/tmp}/tavrix-wine-runs.XXXXXX")"
        trap stop_wine_runs EXIT
    fi
}

stop_wine_runs() {
    [ -n "$WINE_RUNS" ] || return 0
    local prefix
    for prefix in "$WINE_RUNS"/*/prefix; do
        [ -d "$prefix" ] || continue
        # The suites run Wine without TMPDIR (see run_server): so is its server found.
        env -u TMPDIR WINEPREFIX="$prefix" timeout 30 "$WINESERVER_BIN" -k 2>/dev/null || true
        env -u TMPDIR WINEPREFIX="$prefix" timeout 30 "$WINESERVER_BIN" -w 2>/dev/null || true
    done
    # A process that had lost its wineserver outlives -k: each one whose prefix lies here is
    # ended by its own pid.
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        [ "$pid" != "$$" ] || continue
        if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -q "^WINEPREFIX=$WINE_RUNS/"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$WINE_RUNS"
    WINE_RUNS=""
}

# The native server, its probe X client and the benchmark's floor programs, from the linux
# preset's build, where the end-to-end tests and benchmarks find them.
native_programs() {
    export TAVRIX_NATIVE_SERVER="$NATIVE_SERVER"
    export TAVRIX_X11_PROBE="$BUILD/linux/tests/x11/tavrix-x11-probe"
    export TAVRIX_NATIVE_FLOORS="$BUILD/linux/tests/x11"
    export TAVRIX_WAYLAND_PROBE="$BUILD/linux/tests/wayland/tavrix-wayland-probe"
}

has_bench_sources() {
    compgen -G "$ROOT/tests/bench/*.cpp" >/dev/null
}

start_display_if_needed() {
    if [ -n "${DISPLAY:-}" ]; then return 0; fi
    local number
    for number in $(seq 50 99); do
        [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$number"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
        log "no X display: running on the virtual display $DISPLAY"
        return 0
    done
    echo "no free X display number" >&2
    exit 1
}

# Twelve characters that are easy to type on a handheld: lower-case letters and digits, with
# the ones that look alike (0 o 1 l i) left out.
new_password() {
    local alphabet="abcdefghjkmnpqrstuvwxyz23456789" password="" byte
    while [ ${#password} -lt 12 ]; do
        byte="$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')"
        # Bytes past the last whole multiple of the alphabet would favour its first letters.
        [ "$byte" -lt $((256 / ${#alphabet} * ${#alphabet})) ] || continue
        password+="${alphabet:$((byte % ${#alphabet})):1}"
    done
    printf '%s' "$password"
}

# Whether a socket listens on the TCP port. Asked of the system rather than by connecting:
# the server would take a connection for a device that left without the password.
port_listens() {  # port
    [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
}

# Says that the server listens once its port does, within a minute (the program may first
# show a message box); until then, what it waits for. Nothing once the server has ended.
announce_listening() {  # port, server's process id, rest of the line
    local _
    for _ in $(seq "${LISTEN_WAIT_TENTHS:-600}"); do
        if port_listens "$1"; then
            log "Tavrix Server listens on TCP port $1 $3"
            return 0
        fi
        kill -0 "$2" 2>/dev/null || return 0
        sleep 0.1
    done
    log "Tavrix Server does not listen on TCP port $1 yet: a message box on the display may be waiting for an answer"
}

run_server() {
    setup
    build_windows
    pick_wine
    local home="${TAVRIX_HOME:-$HOME/.tavrix}" own_display=0
    mkdir -p -m 700 "$home"
    # Debian's Wine 10 aborts at start ("free(): invalid pointer") whenever TMPDIR is set.
    unset TMPDIR
    export WINEPREFIX="$home/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINELOADER="$WINE" WINESERVER="$WINESERVER_BIN"
    [ -n "${DISPLAY:-}" ] || own_display=1
    start_display_if_needed
    if [ ! -d "$WINEPREFIX" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 || true
        "$WINESERVER_BIN" -w || true
    fi
    # The settings live in the working directory. A first run starts with the server on and
    # password protection on, with a random password that is shown once.
    local first_password=""
    if [ ! -f "$home/TavrixConfig.txt" ]; then
        first_password="$(new_password)"
        (umask 077 && printf '%s\r\n%s\r\n1#1#0#1#0#0#1#12589#0' "$(id -un)" "$first_password" \
            >"$home/TavrixConfig.txt")
    fi
    local port
    port="$(tail -n 1 "$home/TavrixConfig.txt" | cut -d'#' -f8)"
    cd "$home"
    "$WINE" "$WINDOWS_BUILD/src/TavrixServer.exe" &
    SERVER_PID=$!
    trap 'kill "$SERVER_PID" 2>/dev/null || true; kill "${XVFB_PID:-}" 2>/dev/null || true' \
        EXIT INT TERM
    if [ "$own_display" -eq 1 ]; then
        # No one can answer the missing-Bonjour warning on a virtual display: answer it.
        local probe="$WINDOWS_BUILD/tests/win32/TavrixDialogProbe.exe" _
        for _ in $(seq 100); do
            if "$WINE" "$probe" visible "Bonjour Not Found" 2>/dev/null | grep -q '^visible'; then
                "$WINE" "$probe" click "Bonjour Not Found" 1 >/dev/null 2>&1 || true
                break
            fi
            "$WINE" "$probe" visible "Tavrix Server" 2>/dev/null | grep -q '^visible' && break
            sleep 0.2
        done
    fi
    announce_listening "${port:-12589}" "$SERVER_PID" \
        "of this machine (settings: $home/TavrixConfig.txt); Ctrl+C ends it"
    if [ -n "$first_password" ]; then
        log "the device's password is $first_password (shown this once; change it in the server dialog)"
    fi
    wait "$SERVER_PID"
}

count_results() {  # ctest output file: adds to PASSED and FAILED
    # -a: test output may hold raw bytes; "|| true": no match is not an error here.
    local file="$1" failed total
    failed="$({ grep -aoE '[0-9]+ tests failed out of [0-9]+' "$file" || true; } |
        tail -1 | cut -d' ' -f1)"
    total="$({ grep -aoE 'out of [0-9]+' "$file" || true; } | tail -1 | cut -d' ' -f3)"
    PASSED=$((PASSED + ${total:-0} - ${failed:-0}))
    FAILED=$((FAILED + ${failed:-0}))
}

# One Python suite: the tests of a folder, under a time limit, with settings of its own. It
# passes when its runner exits with 0; its counts are the ones the runner wrote down, and a
# run that never wrote them (cut short) counts as one failure. Adds to PASSED and FAILED.
run_suite() {  # log folder, name, seconds, folder, then NAME=value settings of the suite
    local out="$1" name="$2" seconds="$3" folder="$4" status=0 ran failed
    shift 4
    rm -f "$out/$name.counts"
    # SUITE_USER: a user the suite runs as, as a desktop session would.
    (cd "$folder" && ${SUITE_USER:+runuser -u "$SUITE_USER" --} env "$@" timeout "$seconds" \
        python3 "$ROOT/tests/suite.py" "$out/$name.counts") 2>&1 | tee "$out/$name.txt" ||
        status=1
    if [ -f "$out/$name.counts" ]; then
        read -r ran failed <"$out/$name.counts"
        PASSED=$((PASSED + ran - failed))
        FAILED=$((FAILED + failed))
    else
        FAILED=$((FAILED + 1))
    fi
    return "$status"
}

# Every fuzz target of the fuzz build, each from a copy of its seeds so that what it finds
# stays out of the repository. Adds one pass or failure per target.
run_fuzzers() {  # log folder
    local out="$1" fuzzer name corpus found=0
    for fuzzer in "$BUILD"/fuzz/tests/fuzz/Fuzz*; do
        if [ ! -f "$fuzzer" ] || [ ! -x "$fuzzer" ]; then continue; fi
        found=1
        name="$(basename "$fuzzer")"
        corpus="$BUILD/fuzz/corpus/$name"
        rm -rf "$corpus"
        mkdir -p "$corpus"
        if [ -d "$ROOT/tests/fuzz/corpus/$name" ]; then
            cp -R "$ROOT/tests/fuzz/corpus/$name/." "$corpus/"
        fi
        if "$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
            -artifact_prefix="$out/$name-" "$corpus" >"$out/$name.txt" 2>&1; then
            echo "$name: no failure in $(grep -oE '#[0-9]+' "$out/$name.txt" | tail -1) runs"
            PASSED=$((PASSED + 1))
        else
            tail -n 30 "$out/$name.txt"
            FAILED=$((FAILED + 1))
        fi
    done
    if [ "$found" -eq 0 ]; then
        echo "the fuzz build holds no fuzz target" >&2
        FAILED=$((FAILED + 1))
    fi
}

# The Debian package of the native server, from the linux preset's build.
build_debian_package() {
    build_preset linux
    rm -f "$DIST"/tavrix-server_*.deb
    (cd "$BUILD/linux" && cpack -G DEB >/dev/null)
    DEB_PACKAGE="$(ls "$DIST"/tavrix-server_*_amd64.deb)"
}

project_version() {  # the one version of the project: CMakeLists.txt's project(VERSION)
    sed -n 's/^project(TavrixServer VERSION \([0-9][0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

# For each Windows build, a zip for a portable copy and a per-user installer made by NSIS
# from packaging/windows. The release builds are stripped (-s); a program with a symbol
# table would be a debug build slipping out.
build_windows_packages() {
    build_windows
    local version stamp arch build stage name
    version="$(project_version)"
    [ -n "$version" ] || { echo "no project VERSION in CMakeLists.txt" >&2; return 1; }
    stamp="$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 315532800)"
    rm -f "$DIST"/TavrixServer-*-win32.zip "$DIST"/TavrixServer-*-win64.zip \
        "$DIST"/TavrixServer-*-setup.exe
    for arch in win32 win64; do
        build="$BUILD/$arch"
        if ! x86_64-w64-mingw32-nm "$build/src/TavrixServer.exe" 2>&1 | grep -q 'no symbols'
        then
            echo "$build/src/TavrixServer.exe is not stripped" >&2
            return 1
        fi
        stage="$build/package"
        rm -rf "$stage"
        mkdir -p "$stage"
        cp "$build/src/TavrixServer.exe" "$stage/"
        # Notepad before Windows 10 shows LF-only text as one line.
        sed "s/@VERSION@/$version/g; s/\$/\r/" "$ROOT/packaging/windows/README.txt" \
            >"$stage/README.txt"
        sed 's/$/\r/' "$ROOT/LICENSE" >"$stage/LICENSE.txt"
        # The installer records each file's time: the commit's, so a rebuild changes nothing.
        touch -d "@$stamp" "$stage"/*
        name="TavrixServer-$version-$arch"
        python3 "$ROOT/packaging/windows/make_zip.py" "$DIST/$name.zip" "$name" "$stamp" \
            "$stage/TavrixServer.exe" "$stage/README.txt" "$stage/LICENSE.txt"
        makensis -V2 -NOCD -DVERSION="$version" -DARCH="$arch" -DSTAGE="$stage" \
            -DOUTFILE="$DIST/$name-setup.exe" "$ROOT/packaging/windows/TavrixServer.nsi"
    done
}

write_checksums() {  # over every artifact in dist/
    (cd "$DIST" && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%P\n' |
        LC_ALL=C sort | xargs -d '\n' sha256sum -- >SHA256SUMS.partial &&
        mv SHA256SUMS.partial SHA256SUMS)
}

package() {
    setup
    mkdir -p "$DIST"
    build_debian_package
    # The package of the other Debian release, built in a clean root of it.
    local own suite
    own="$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")"
    for suite in bookworm trixie; do
        [ "$suite" != "$own" ] || continue
        if [ "$(id -u)" -eq 0 ]; then
            package_release "$suite" || log "no package for Debian $suite"
        elif ! sudo "$ROOT/scripts/tavrix.sh" package-release "$suite"; then
            log "no package for Debian $suite"
        fi
    done
    build_windows_packages
    write_checksums
    log "built into $DIST:"
    ls -l "$DIST"
}

# The Debian package alone, for this machine's release, into dist/.
deb() {
    install_packages "${DEB_BUILD_PACKAGES[@]}"
    mkdir -p "$DIST"
    build_debian_package
    log "built $DEB_PACKAGE"
}

package_release() {  # suite: its Debian package, built in a clean root of it, into dist/
    enter_release_root "$1" './scripts/tavrix.sh deb' || return 1
    [ -n "${RELEASE_ROOT:-}" ] || return 1
    local built
    built="$(ls "$RELEASE_ROOT"/root/project/dist/tavrix-server_*.deb)" || return 1
    mkdir -p "$DIST"
    cp "$built" "$DIST/"
    # Run through sudo: the package belongs to whoever owns dist/.
    chown --reference="$DIST" "$DIST/$(basename "$built")"
}

# The native server's unit tests, its end-to-end tests on Xvfb and on a headless sway, and its
# Debian package (lintian, then a clean root of this release). Adds to PASSED and FAILED.
test_native_server() {  # log folder
    local out="$1" status=0
    log "native Linux server: its unit tests, and end-to-end tests on Xvfb with openbox"
    build_preset linux || return 1
    test_preset linux "$out/linux.txt" || status=1
    count_results "$out/linux.txt"
    native_programs
    run_suite "$out" x11 1200 "$ROOT/tests/x11" || status=1
    log "native Linux server on a headless sway: the Wayland route"
    run_suite "$out" wayland 600 "$ROOT/tests/wayland" || status=1

    log "the Debian package: lintian, and a clean root of $(release_name)"
    build_debian_package || return 1
    run_suite "$out" package 1200 "$ROOT/tests/package" TAVRIX_DEB="$DEB_PACKAGE" || status=1
    return "$status"
}

# GNOME and KDE, each a real Wayland session, in a clean root of a Debian release: never on
# this machine, whose X11 and Wine tests share its desktop. The root is made by root: others
# are asked for sudo, and skip with the reason where they can't give it. Adds to PASSED and
# FAILED.
test_desktops() {  # log folder, suite
    local out="$1" suite="$2" counts="$1/desktops-$2.counts"
    rm -f "$counts"
    log "GNOME and KDE (Debian $suite's) in a clean root: the portal route and their window lists"
    if [ "$(id -u)" -eq 0 ]; then
        desktops_in_root "$suite" "$counts"
    elif ! sudo -n true 2>/dev/null; then
        log "skipped: the GNOME and KDE tests make a root with mmdebstrap, which needs root or sudo"
        return 0
    else
        sudo "$ROOT/scripts/tavrix.sh" test-desktops "$suite" "$counts" || true
    fi
    local ran failed
    if [ -f "$counts" ]; then
        read -r ran failed <"$counts"
        PASSED=$((PASSED + ran - failed))
        FAILED=$((FAILED + failed))
        [ "$failed" -eq 0 ]
    fi
}

desktops_in_root() {  # suite, counts file (none written where no root could be made)
    enter_release_root "$1" './scripts/tavrix.sh test-desktops-here </dev/null' || true
    [ -n "${RELEASE_ROOT:-}" ] || return 0
    local made="$RELEASE_ROOT/root/project/build/test-logs/desktops.counts"
    if [ -f "$made" ]; then cp "$made" "$2"; else echo "1 1" >"$2"; fi
    release_root_away
}

# As a command: the suite's counts into the file named (where test_desktops reads them), or
# said, with the exit status telling whether every test passed.
desktops_command() {  # suite, counts file or nothing
    local counts="${2:-$(mktemp)}" ran failed
    rm -f "$counts"
    desktops_in_root "$1" "$counts"
    [ -f "$counts" ] || return 0
    read -r ran failed <"$counts"
    [ -n "$2" ] || { echo "$((ran - failed)) passed, $failed failed"; rm -f "$counts"; }
    [ "$failed" -eq 0 ]
}

# In the root: the native server and the Wayland probe built here, then each desktop's suite
# run by a user of its own, as a desktop session is, with the system bus the shells expect.
test_desktops_here() {
    install_packages "${DEB_BUILD_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}"
    local out="$BUILD/test-logs" status=0
    mkdir -p "$out"
    (cd "$ROOT" && cmake --preset linux >/dev/null &&
        cmake --build --preset linux -j2 --target tavrix-server tavrix-wayland-probe) || return 1
    native_programs
    # These machines lack the capability KWin's binary asks for; the root's copy goes without.
    setcap -r /usr/bin/kwin_wayland 2>/dev/null || true
    id tester >/dev/null 2>&1 || useradd -m -u 1000 tester
    chmod 755 /root
    chown -R tester "$out"
    install -d -m 700 -o tester /run/user/1000
    # GNOME Shell's login manager takes a seats folder for systemd-logind, which isn't here.
    rm -rf /run/systemd/seats
    install -d /run/dbus
    local bus=""
    [ -S /run/dbus/system_bus_socket ] || bus="$(dbus-daemon --system --fork --print-pid)"
    PASSED=0
    FAILED=0
    SUITE_USER=tester run_suite "$out" desktops 900 "$ROOT/tests/shells" \
        XDG_RUNTIME_DIR=/run/user/1000 || status=1
    # The root goes when this ends; its system bus with it, by its own pid.
    if [ -n "$bus" ]; then kill "$bus" 2>/dev/null || true; fi
    echo "$PASSED $FAILED" >"$out/desktops.counts"
    return "$status"
}

release_name() {  # this machine's release, as os-release names it
    (. /etc/os-release && printf '%s' "${PRETTY_NAME:-$ID $VERSION_ID}")
}

# On a release other than the one CI runs: the build of every tree with that release's
# compilers, the unit tests, and the native server's tests with its desktops and package.
# The Windows programs are built but not run: Wine's tests stay with the full run.
test_release_here() {
    local wanted=() package
    for package in "${PACKAGES[@]}"; do
        case "$package" in wine | wine64) ;; *) wanted+=("$package") ;; esac
    done
    install_packages "${wanted[@]}"
    local status=0 out="$BUILD/test-logs" preset
    PASSED=0
    FAILED=0
    mkdir -p "$out"
    log "$(release_name): every tree, the unit tests and the native server's tests"
    build_preset native
    test_preset native "$out/unit.txt" || status=1
    count_results "$out/unit.txt"
    for preset in asan fuzz bench windows windows64; do
        log "the $preset tree"
        build_preset "$preset" || status=1
    done
    test_native_server "$out" || status=1
    echo "$PASSED passed, $FAILED failed on $(release_name)"
    [ "$FAILED" -eq 0 ] || status=1
    return "$status"
}

# A clean root of another Debian release, where test_release_here runs. Skipped where the
# mirror can't be reached.
test_release() {  # suite
    enter_release_root "$1" './scripts/tavrix.sh test-release-here </dev/null'
}

# A clean root of a Debian release (trixie, bookworm) from this machine's mirror, with this tree
# in it, where the command runs. Needs root. Without a root (no mirror) it says so, returns 0
# and leaves RELEASE_ROOT empty.
enter_release_root() {  # suite, command
    local suite="$1" command="$2"
    if [ "$(id -u)" -ne 0 ]; then
        echo "a clean root is made with mmdebstrap and chroot: run this as root" >&2
        return 1
    fi
    if ! dpkg -s mmdebstrap >/dev/null 2>&1; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null
    fi
    local mirror
    mirror="$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
        head -n 1)"
    RELEASE_ROOT="$(mktemp -d "${TMPDIR:-/tmp}/tavrix-$suite.XXXXXX")"
    trap release_root_away EXIT
    log "a clean Debian $suite root in $RELEASE_ROOT"
    if ! mmdebstrap --variant=minbase --include=ca-certificates "$suite" "$RELEASE_ROOT" \
        "deb ${mirror:-http://deb.debian.org/debian} $suite main" \
        "deb ${mirror:-http://deb.debian.org/debian} $suite-updates main" \
        >"$RELEASE_ROOT.log" 2>&1; then
        tail -n 5 "$RELEASE_ROOT.log"
        log "skipped: no Debian $suite root could be made (can the mirror be reached?)"
        release_root_away
        return 0
    fi
    # The tree as git knows it, without this machine's builds.
    mkdir -p "$RELEASE_ROOT/root/project"
    (cd "$ROOT" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf -) | tar -xf - -C "$RELEASE_ROOT/root/project"
    local target
    for target in proc sys dev; do mount --bind "/$target" "$RELEASE_ROOT/$target"; done
    mount --bind /dev/pts "$RELEASE_ROOT/dev/pts"
    # Compositors share buffers through /dev/shm, a tmpfs of its own on every desktop.
    mount -t tmpfs -o mode=1777 tmpfs "$RELEASE_ROOT/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$RELEASE_ROOT/tmp"
    chroot "$RELEASE_ROOT" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/project && $command"
}

release_root_away() {
    [ -n "${RELEASE_ROOT:-}" ] || return 0
    local target
    for target in tmp dev/shm dev/pts dev sys proc; do
        mountpoint -q "$RELEASE_ROOT/$target" && umount -l "$RELEASE_ROOT/$target"
    done
    # Only once nothing is mounted there any more.
    if ! grep -q " $RELEASE_ROOT/" /proc/mounts; then
        rm -rf "$RELEASE_ROOT" "$RELEASE_ROOT.log"
    fi
    RELEASE_ROOT=""
}

run_tests() {
    setup
    local status=0 out="$BUILD/test-logs"
    PASSED=0
    FAILED=0
    mkdir -p "$out"

    log "native build and unit tests"
    build_preset native
    test_preset native "$out/unit.txt" || status=1
    count_results "$out/unit.txt"

    log "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_preset asan
    test_preset asan "$out/asan.txt" || status=1
    count_results "$out/asan.txt"

    log "fuzzing every parser for ${FUZZ_SECONDS:-20} s each (libFuzzer)"
    build_preset fuzz
    run_fuzzers "$out"

    if has_bench_sources; then
        log "benchmarks, each once and briefly (no timing judged)"
        build_preset bench
        test_preset bench "$out/bench.txt" || status=1
        count_results "$out/bench.txt"
    fi

    test_native_server "$out" || status=1
    test_desktops "$out" "$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-bookworm}")" ||
        status=1

    log "Windows builds, their zips and installers, and end-to-end tests under Wine"
    windows_under_wine
    build_windows_packages
    write_checksums
    export TAVRIX_DIST="$DIST"
    wine_runs_folder
    run_suite "$out" e2e 1800 "$ROOT/tests/e2e" TMPDIR="$WINE_RUNS" || status=1

    if [ -f "$E2E_BENCH" ]; then
        log "end-to-end benchmarks under Wine and of the native server on Xvfb, quick pass"
        native_programs
        if (cd "$ROOT" && TMPDIR="$WINE_RUNS" timeout 900 python3 "$E2E_BENCH" --quick) 2>&1 |
            tee "$out/e2e_bench.txt"; then
            PASSED=$((PASSED + 1))
        else
            FAILED=$((FAILED + 1))
            status=1
        fi
        if (cd "$ROOT" && timeout 300 python3 "$E2E_BENCH" --sway --quick) 2>&1 |
            tee "$out/e2e_bench_sway.txt"; then
            PASSED=$((PASSED + 1))
        else
            FAILED=$((FAILED + 1))
            status=1
        fi
    fi

    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ] || status=1
    return "$status"
}

# The native server on the user's own X session, with its settings where the installed
# program keeps them: ~/.config/tavrix-server (TAVRIX_NATIVE_HOME overrides).
run_native() {
    setup
    build_preset linux
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "run-native drives your own desktop, and neither DISPLAY nor WAYLAND_DISPLAY is set" >&2
        exit 1
    fi
    local home="${TAVRIX_NATIVE_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/tavrix-server}"
    # Settings hold the password: the folder is the user's alone.
    mkdir -p -m 700 "$home"
    cd "$home"
    if [ ! -f TavrixConfig.txt ]; then
        local password
        password="$(new_password)"
        # An empty file makes this folder the program's, wherever it is.
        (umask 077 && : >TavrixConfig.txt)
        printf '%s\n' "$password" | "$NATIVE_SERVER" --set-password
        log "the device's password is $password (shown this once; change it with: $NATIVE_SERVER --set-password)"
    fi
    exec "$NATIVE_SERVER" "$@"
}

run_benchmarks() {
    setup
    local status=0 ran=0
    if has_bench_sources; then
        log "benchmarks of the core"
        build_preset bench
        if [ -x "$BENCH_PROGRAM" ]; then
            "$BENCH_PROGRAM" || status=1
            ran=1
        fi
    fi
    if [ -f "$E2E_BENCH" ]; then
        log "end-to-end benchmarks under Wine, of the native server on Xvfb, and of it on sway"
        build_preset linux
        native_programs
        windows_under_wine
        wine_runs_folder
        (cd "$ROOT" && TMPDIR="$WINE_RUNS" python3 "$E2E_BENCH") || status=1
        (cd "$ROOT" && python3 "$E2E_BENCH" --sway) || status=1
        ran=1
    fi
    [ "$ran" -eq 1 ] || log "no benchmarks in tests/bench yet"
    return "$status"
}

# Sourced (by the tests), it only defines its functions.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

case "${1:-}" in
    run) run_server ;;
    test) run_tests ;;
    bench) run_benchmarks ;;
    run-native)
        shift
        run_native "$@"
        ;;
    package) package ;;
    setup) setup ;;
    test-release) test_release "${2:-trixie}" ;;
    test-release-here) test_release_here ;;
    test-desktops) desktops_command "${2:-trixie}" "${3:-}" ;;
    test-desktops-here) test_desktops_here ;;
    deb) deb ;;
    package-release) package_release "${2:?which Debian suite}" ;;
    *)
        echo "usage: $0 run|test|bench|run-native|package|deb|setup|test-release [SUITE]|test-desktops [SUITE]" >&2
        exit 2
        ;;
esac
