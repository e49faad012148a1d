#!/bin/sh
# Makes a sample spool under ./demo and moves it twice with TARNWICK: once on
# one drive (renames) and once onto a second drive (block copies), with the
# activity log on, then shows what arrived and the log.
#   usage: sh scripts/demo.sh path/to/tarnwick
set -eu

BINARY=${1:?usage: demo.sh BINARY}
case $BINARY in /*) ;; *) BINARY=$PWD/$BINARY ;; esac
[ -x "$BINARY" ] || { echo "demo: no program at $BINARY" >&2; exit 1; }

rm -rf demo
mkdir -p demo/in demo/out demo/d/out
ROOT=$(cd demo && pwd)

# Five mail files of 1 to 33 KB, each an hour older than the one before
# it by name, so the moves go in the reverse order of the names.
i=1
for name in 0000001A 0000001B 0000001C 0000001D 0000001E; do
  size=$((i * 8 - 7))
  {
    echo "From: sender$i@example.org"
    echo "Subject: sample message $i"
    echo
    head -c $((size * 768)) /dev/urandom | base64
  } > "demo/in/$name.MSG"
  touch -d "$((i * 60)) minutes ago" "demo/in/$name.MSG"
  i=$((i + 1))
done
# A file in small letters arrives under its DOS name in capitals.
echo "late arrival" > demo/in/0000001f.msg

echo "== the spool, oldest first"
ls -ltr --time-style=+%H:%M demo/in

# C: is the demo folder, D: the second drive; the current directory is
# C:\, where the list file and the log are kept.
export TARNWICK_DRIVE_C="$ROOT" TARNWICK_DRIVE_D="$ROOT/d"
cd "$ROOT"

echo
echo "== C:\\IN to C:\\OUT (one drive: renames)"
"$BINARY" 'C:\IN' 'C:\OUT' '*' YES || echo "exit status $?"

echo
echo "== C:\\OUT to D:\\OUT (two drives: block copies)"
"$BINARY" 'C:\OUT' 'D:\OUT' '*' YES || echo "exit status $?"

cd - >/dev/null
echo
echo "== arrived in demo/d/out (times kept)"
ls -ltr --time-style=+%H:%M demo/d/out
echo
echo "== left in demo/in and demo/out"
ls -A demo/in demo/out
echo
echo "== demo/TARNWICK.LOG"
cat demo/TARNWICK.LOG
