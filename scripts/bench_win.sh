#!/bin/sh
# The Windows program under wine against what a Windows user reaches for
# instead: cmd's own "move" of the same files, from one folder to another of
# the same drive (the rename path). Each size is timed over three rounds,
# the spool made afresh before each run, and the medians are given with
# their ratio (tarnwick's time over move's). Every run is checked to have
# moved every file. Not a test: the figures depend on the machine.
#   usage: sh scripts/bench_win.sh BUILD_DIR [FILES ...]   (default 1000)
set -eu
build=$(cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- 1000
exe="$build/tarnwick.exe"
[ -f "$exe" ] || { echo "bench_win: no $exe (make windows)" >&2; exit 2; }
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p || true
wine wineboot </dev/null >/dev/null 2>&1 || true

work=$(mktemp -d "${TMPDIR:-/tmp}/twbenchXXXXXX")
trap 'rm -rf "$work"; wineserver -k || true' EXIT
# The Windows path of a folder of wine's host (drive Z: is the host root).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

spool() {  # files: a fresh spool of that many 2 KB mails, each a second older
  rm -rf "$work/s" && mkdir -p "$work/s/in" "$work/s/out"
  head -c 2048 /dev/urandom > "$work/mail"
  i=0
  while [ "$i" -lt "$1" ]; do
    name=$(printf '%08X.MSG' "$i")
    cp "$work/mail" "$work/s/in/$name"
    touch -d "@$((1700000000 + i))" "$work/s/in/$name"
    i=$((i + 1))
  done
}

moved_all() {  # files
  [ "$(ls "$work/s/out" | wc -l)" -eq "$1" ] && [ -z "$(ls "$work/s/in")" ]
}

now() { date +%s%N; }

median() { sort -n | sed -n 2p; }

printf '%8s  %12s  %12s  %6s\n' files "tarnwick ms" "move ms" ratio
for files in "$@"; do
  : > "$work/t" && : > "$work/m"
  for round in 1 2 3; do
    spool "$files"
    start=$(now)
    (cd "$work/s" && TARNWICK_DRIVE_C="$(winpath "$work/s")" wine "$exe" 'C:\IN' 'C:\OUT' \
      </dev/null >/dev/null 2>&1) || true
    end=$(now)
    moved_all "$files" || { echo "bench_win: tarnwick left files behind" >&2; exit 1; }
    echo $(((end - start) / 1000000)) >> "$work/t"

    spool "$files"
    start=$(now)
    # Its exit status is not looked at (wine's cmd answers 1 after a move of
    # many files); the count of what it moved is.
    wine cmd /c move "$(winpath "$work/s/in")\\*" "$(winpath "$work/s/out")" </dev/null >/dev/null 2>&1 || true
    end=$(now)
    moved_all "$files" || { echo "bench_win: move left files behind" >&2; exit 1; }
    echo $(((end - start) / 1000000)) >> "$work/m"
  done
  t=$(median < "$work/t")
  m=$(median < "$work/m")
  printf '%8s  %12s  %12s  %6s\n' "$files" "$t" "$m" "$(awk "BEGIN { printf \"%.2f\", $t / ($m > 0 ? $m : 1) }")"
done
