#!/bin/sh
# Runs the tests of the Windows build under wine: a private prefix below the
# build folder, no display, wine's services started first (the server kept
# alive across the tests, the prefix made by wineboot), then ctest, then the
# server stopped again.
#   usage: sh scripts/wine_test.sh BUILD_DIR [ctest arguments]
set -eu
build=$(cd "$1" && pwd)
shift
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p || true  # already running for this prefix: kept
# The prefix made and wine's own services (services.exe, winedevice.exe)
# started here, detached from every test's output: a service started by the
# first test would hold that test's output pipe open, and ctest would wait
# for it until the time limit.
wine wineboot </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@") || status=$?
wineserver -k || true
exit $status
