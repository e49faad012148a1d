#!/bin/sh
# Benchmarks TARNWICK against the tools a user would reach for instead, in one
# run on the same generated spools (mail-sized files of 1 to 64 KB):
#   rename path (one drive):  tarnwick, mv in one command, a shell loop over
#                             ls -tr moving one file at a time
#   copy path (two drives):   tarnwick, cp --preserve=timestamps + sync + rm,
#                             rsync --remove-source-files --times --fsync
# at 1,000 and 10,000 files (100,000 with BENCH_LARGE=1), then MB/s for one
# 1 GiB file on the copy path against cp (BENCH_BIG=0 leaves it out).
# hyperfine times every tool: BENCH_RUNS runs each (5, no fewer), the spool
# rebuilt before each run (--prepare), the median of the runs reported; the
# table gives each tool's median and its ratio to tarnwick's on the same path
# and spool, and how tarnwick's median grows from one size to the next.
# BENCH_PROFILE=1 adds a system-call profile of tarnwick at 1,000 files.
#   usage: sh scripts/bench.sh BUILD_DIR
#   BENCH_SIZES="100 1000" picks the spool sizes; BENCH_DIR the work folder
#   (/tmp/tarnwick-bench); BENCH_VERBOSE=1 shows hyperfine's own report.
# Needs hyperfine, rsync and python3 (to read hyperfine's JSON).
set -eu

# The tools, one function each, run in the tree that fresh() set up. The
# script calls itself with --tool NAME under hyperfine, and with --fresh SIZE
# as hyperfine's --prepare, so every tool pays the same one shell start.
RUN=${TW_BENCH_WORK:-/tmp/tarnwick-bench}/run
BIN=${TW_BENCH_BIN:-}

# A fresh tree for one run: c/in holds hard links to the master spool, so
# setting it up writes no data and every tool meets the same files.
fresh() {
  rm -rf "$RUN"
  mkdir -p "$RUN/c/out" "$RUN/d/out"
  cp -al "${TW_BENCH_WORK:?}/master$1" "$RUN/c/in"
  sync
}

tarnwick() {
  cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" "$BIN" "$@" >/dev/null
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
# The single big file on the copy path.
big_cp_sync() { cp --preserve=timestamps "$RUN/c/in/00000000.MSG" "$RUN/d/out/" && sync && rm "$RUN/c/in/00000000.MSG"; }
big_cp_only() { cp --preserve=timestamps "$RUN/c/in/00000000.MSG" "$RUN/d/out/" && rm "$RUN/c/in/00000000.MSG"; }

case ${1:-} in
  --tool) "$2"; exit ;;
  --fresh) fresh "$2"; exit ;;
esac

BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
BIN=$BUILD/tarnwick
GEN=$BUILD/bench_run_spool
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "bench: build tarnwick and bench_run_spool in $BUILD first" >&2; exit 1; }
for tool in hyperfine rsync python3; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done

SELF=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
SIZES=${BENCH_SIZES:-"1000 10000"}
[ "${BENCH_LARGE:-0}" = 1 ] && SIZES="$SIZES 100000"
RUNS=${BENCH_RUNS:-5}
[ "$RUNS" -ge 5 ] 2>/dev/null || RUNS=5
WORK=${BENCH_DIR:-/tmp/tarnwick-bench}
RUN=$WORK/run
STYLE=none
[ "${BENCH_VERBOSE:-0}" = 1 ] && STYLE=basic
rm -rf "$WORK"
mkdir -p "$WORK"
export TW_BENCH_WORK="$WORK" TW_BENCH_BIN="$BIN"

RESULTS=$WORK/results
: > "$RESULTS"

# The median, in seconds, of the one command that a hyperfine JSON export holds.
median() {
  python3 -c 'import json, sys; print("%.6f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}

# time_tool SPOOL NAME FUNCTION: hyperfine's median of the function, the
# spool fresh before each run; "failed" if a run of it failed. hyperfine's
# own report and warnings go to its log, or with BENCH_VERBOSE=1 to stderr;
# a failure shows the log.
time_tool() {
  json=$WORK/$3.$1.json
  log=$WORK/$3.$1.log
  if hyperfine -N --style "$STYLE" --runs "$RUNS" --export-json "$json" \
       --prepare "sh '$SELF' --fresh $1" -n "$2" "sh '$SELF' --tool $3" >"$log" 2>&1; then
    [ "$STYLE" = none ] || cat "$log" >&2
    median "$json"
  else
    cat "$log" >&2
    echo failed
  fi
}

# measure FILES PATH NAME FUNCTION DEST: one line of the table. After the
# last run the tree shows whether the tool moved every file.
measure() {
  secs=$(time_tool "$1" "$3" "$4")
  arrived=$(find "$RUN/$5" -type f | wc -l)
  left=$(find "$RUN/c/in" -type f | wc -l)
  note=""
  [ "$arrived" -eq "$1" ] && [ "$left" -eq 0 ] || note="  (arrived $arrived, left $left)"
  [ "$secs" = failed ] && { note="  (a run failed)$note"; secs=0; }
  [ "$3" = tarnwick ] && base=$secs
  awk -v n="$1" -v p="$2" -v t="$3" -v s="$secs" -v b="$base" -v note="$note" 'BEGIN {
    med = s > 0 ? sprintf("%.3f", s) : "-"
    rate = s > 0 ? sprintf("%.0f", n / s) : "-"
    ratio = (s > 0 && b > 0) ? sprintf("%.2f", s / b) : "-"
    printf "%-8s %-7s %-36s %10s %10s %11s%s\n", n, p, t, med, rate, ratio, note
  }' | tee -a "$RESULTS"
}

echo "hyperfine, $RUNS runs per tool, the spool rebuilt before each run; median seconds"
printf '%-8s %-7s %-36s %10s %10s %11s\n' files path tool median files/s 'x tarnwick'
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

# How tarnwick's cost grows: its median at each size against the size before.
echo
echo "growth of tarnwick's median (ideal: the ratio of the file counts)"
awk '$3 == "tarnwick" { key = $2; if (key in last && last[key] > 0) printf "  %-6s %7s -> %-7s files: x%.2f (ideal x%.2f)\n", key, lastn[key], $1, $4 / last[key], $1 / lastn[key]; last[key] = $4; lastn[key] = $1; any = 1 } END { if (!any) print "  (no tarnwick times)" }' "$RESULTS"

if [ "${BENCH_BIG:-1}" = 1 ]; then
  echo
  echo "one 1 GiB file, copy path (median of $RUNS runs)"
  "$GEN" "$WORK/masterbig" big
  sync
  for tool in tw_copy big_cp_sync big_cp_only; do
    case $tool in tw_copy) name=tarnwick ;; big_cp_sync) name=cp_sync ;; big_cp_only) name=cp_only ;; esac
    secs=$(time_tool big "$name" "$tool")
    if [ "$secs" = failed ]; then
      printf '  %-10s failed\n' "$name"
    else
      awk -v s="$secs" -v t="$name" 'BEGIN { printf "  %-10s %8.2f s %8.0f MB/s\n", t, s, 1024 / s }'
    fi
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
