#!/bin/sh
# Installs the build into a temporary DESTDIR, then runs the installed binary:
# without arguments it must print its usage and end with 255; on a small spool
# it must move every file.
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
bin="$tmp/root/usr/bin/tarnwick"
man="$tmp/root/usr/share/man/man1/tarnwick.1"
[ -x "$bin" ] || { echo "not installed: $bin"; exit 1; }
[ -f "$man" ] || { echo "not installed: $man"; exit 1; }

status=0
"$bin" </dev/null >"$tmp/usage.out" 2>&1 || status=$?
[ "$status" = 255 ] || { echo "usage run ended with $status, want 255"; exit 1; }
grep -q 'TARNWICK source destination' "$tmp/usage.out" || { echo "no usage text"; cat "$tmp/usage.out"; exit 1; }

mkdir -p "$tmp/spool/in" "$tmp/spool/out"
printf 'one\r\n' >"$tmp/spool/in/00000001.MSG"
printf 'two\r\n' >"$tmp/spool/in/00000002.MSG"
cd "$tmp/spool"
TARNWICK_DRIVE_S="$tmp/spool" "$bin" 'S:\IN' 'S:\OUT' </dev/null >"$tmp/run.out" 2>&1 || {
  echo "run failed"; cat "$tmp/run.out"; exit 1; }
[ -f out/00000001.MSG ] && [ -f out/00000002.MSG ] || { echo "files did not arrive"; ls -la in out; exit 1; }
[ -z "$(ls in)" ] || { echo "source not empty"; ls -la in; exit 1; }
[ ! -e BROSKETT.DAT ] || { echo "list file left behind"; exit 1; }
echo "installed binary works"
