#!/bin/sh
# Benchmarks TARNWICK against the tools a user would reach for instead, in one
# run on the same generated spools (mail-sized files of 1 to 64 KB):
#   rename path (one drive):  tarnwick, mv in one command, a shell loop over
#                             ls -tr moving one file at a time
#   copy path (two drives):   tarnwick, cp --preserve=timestamps + sync + rm,
#                             rsync --remove-source-files --times --fsync
# at 1,000 and 10,000 files (100,000 with BENCH_LARGE=1), then MB/s for one
# 1 GiB file on the copy path against cp (BENCH_BIG=0 leaves it out).
# BENCH_PROFILE=1 adds a system-call profile of tarnwick at 1,000 files.
#   usage: sh scripts/bench.sh BUILD_DIR
set -eu

BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
BIN=$BUILD/tarnwick
GEN=$BUILD/bench_run_spool
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "bench: build tarnwick and bench_run_spool in $BUILD first" >&2; exit 1; }
command -v rsync >/dev/null || { echo "bench: rsync is missing (apt-get install rsync)" >&2; exit 1; }

SIZES=${BENCH_SIZES:-"1000 10000"}
[ "${BENCH_LARGE:-0}" = 1 ] && SIZES="$SIZES 100000"
WORK=${BENCH_DIR:-/tmp/tarnwick-bench}
RUN=$WORK/run
rm -rf "$WORK"
mkdir -p "$WORK"

now() { date +%s%N; }

# A fresh tree for one tool: c/in holds hard links to the master spool, so
# setting it up writes no data and every tool meets the same files.
fresh() {
  rm -rf "$RUN"
  mkdir -p "$RUN/c/out" "$RUN/d/out"
  cp -al "$WORK/master$1" "$RUN/c/in"
  sync
}

tarnwick() {
  (cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" "$BIN" "$@" >/dev/null)
}
tw_rename() { tarnwick 'C:\IN' 'C:\OUT'; }
tw_copy() { tarnwick 'C:\IN' 'D:\OUT'; }
# One command; find hands mv the names in batches that fit the argument limit.
mv_one() { find "$RUN/c/in" -type f -exec mv -t "$RUN/c/out" -- {} +; }
ls_loop() { (cd "$RUN/c/in" && ls -tr | while IFS= read -r f; do mv -- "$f" ../out/; done); }
cp_sync_rm() {
  find "$RUN/c/in" -type f -exec cp --preserve=timestamps -t "$RUN/d/out" -- {} +
  sync
  find "$RUN/c/in" -type f -exec rm -- {} +
}
rsync_fsync() { rsync -r --times --fsync --remove-source-files "$RUN/c/in/" "$RUN/d/out/"; }

RESULTS=$WORK/results
: > "$RESULTS"

# measure FILES PATH NAME FUNCTION DEST
measure() {
  fresh "$1"
  t0=$(now)
  $4
  t1=$(now)
  ms=$(( (t1 - t0) / 1000000 ))
  arrived=$(find "$RUN/$5" -type f | wc -l)
  left=$(find "$RUN/c/in" -type f | wc -l)
  note=""
  [ "$arrived" -eq "$1" ] && [ "$left" -eq 0 ] || note="  (arrived $arrived, left $left)"
  rate=$(awk -v n="$1" -v ms="$ms" 'BEGIN { printf "%.0f", (ms > 0 ? n * 1000 / ms : 0) }')
  printf '%-8s %-7s %-34s %10.3f %10s%s\n' "$1" "$2" "$3" "$(awk -v ms="$ms" 'BEGIN{print ms/1000}')" "$rate" "$note" |
    tee -a "$RESULTS"
}

printf '%-8s %-7s %-34s %10s %10s\n' files path tool seconds files/s
for n in $SIZES; do
  "$GEN" "$WORK/master$n" "$n"
  sync
  measure "$n" rename "tarnwick" tw_rename c/out
  measure "$n" rename "mv (one command)" mv_one c/out
  measure "$n" rename "ls -tr loop, one mv per file" ls_loop c/out
  measure "$n" copy "tarnwick" tw_copy d/out
  measure "$n" copy "cp --preserve + sync + rm" cp_sync_rm d/out
  measure "$n" copy "rsync --remove-source-files --fsync" rsync_fsync d/out
  rm -rf "$WORK/master$n"
done

# How tarnwick's cost grows: seconds at each size against the size before.
echo
echo "growth of tarnwick's time (ideal: the ratio of the file counts)"
awk '$3 == "tarnwick" { key = $2; if (key in last) printf "  %-6s %7s -> %-7s files: x%.2f\n", key, lastn[key], $1, $4 / last[key]; last[key] = $4; lastn[key] = $1 }' "$RESULTS"

if [ "${BENCH_BIG:-1}" = 1 ]; then
  echo
  echo "one 1 GiB file, copy path"
  "$GEN" "$WORK/masterbig" big
  sync
  for tool in tarnwick cp_sync cp_only; do
    fresh big
    t0=$(now)
    case $tool in
      tarnwick) tw_copy ;;
      cp_sync) cp --preserve=timestamps "$RUN/c/in/00000000.MSG" "$RUN/d/out/" && sync && rm "$RUN/c/in/00000000.MSG" ;;
      cp_only) cp --preserve=timestamps "$RUN/c/in/00000000.MSG" "$RUN/d/out/" && rm "$RUN/c/in/00000000.MSG" ;;
    esac
    t1=$(now)
    awk -v ns="$((t1 - t0))" -v t="$tool" 'BEGIN { printf "  %-10s %8.2f s %8.0f MB/s\n", t, ns / 1e9, 1024 / (ns / 1e9) }'
  done
  rm -rf "$WORK/masterbig"
fi

if [ "${BENCH_PROFILE:-0}" = 1 ] && command -v strace >/dev/null; then
  "$GEN" "$WORK/master1000" 1000
  for path in rename copy; do
    echo
    echo "system calls of tarnwick, $path path, 1,000 files (strace -c -w, wall time)"
    fresh 1000
    if [ $path = rename ]; then dest='C:\OUT'; else dest='D:\OUT'; fi
    (cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" \
      strace -f -c -w -o "$WORK/strace.$path" "$BIN" 'C:\IN' "$dest" >/dev/null)
    head -n 14 "$WORK/strace.$path"
  done
fi

rm -rf "$RUN"
