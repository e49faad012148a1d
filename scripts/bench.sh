#!/bin/sh
# Benchmarks TARNWICK against the tools a user would reach for instead, in one
# run on the same generated spools:
#   rename path (one drive, 2 KB files): tarnwick C:\IN C:\OUT, one
#       mv -n -t for all files, and a shell loop over ls -tr that moves one
#       file at a time with mv -n
#   copy path (two drives, 16 KB files, each durable): tarnwick C:\IN D:\OUT
#       (which also flushes the folder), rsync --remove-source-files --times
#       --fsync
# at 1,000, 10,000 and 100,000 files. The tools are interleaved: each round
# runs every tool of a path once, in an order that rotates from round to
# round, on a spool rebuilt before each run, so that a slow spell of a busy
# machine falls on all of them. hyperfine times each run (--prepare rebuilds
# the spool); each figure is the median of BENCH_RUNS rounds (5, no fewer).
# After every run the tree shows whether the tool moved every file.
# The report gives each median, the goals read from them, and how the rename
# path grows from 10,000 to 100,000 files against mv -n -t's own growth.
#   usage: sh scripts/bench.sh BUILD_DIR
#   BENCH_SIZES   the spool sizes ("1000 10000 100000")
#   BENCH_RUNS    rounds per size (5)
#   BENCH_LOOP_MAX  the largest spool the shell loop runs on (10000: at
#                 100,000 files it alone would take most of half an hour)
#   BENCH_COPY_MAX  the largest spool of the copy path (10000: 100,000 durable
#                 16 KB files take minutes per run and tool)
#   BENCH_DIR     the work folder (/tmp/tarnwick-bench)
#   BENCH_BIG=1   adds MB/s for one 1 GiB file on the copy path against cp
#   BENCH_PROFILE=1 adds a system-call profile of tarnwick at 1,000 files
#   BENCH_VERBOSE=1 shows hyperfine's own reports
# Needs hyperfine, rsync and python3 (to read hyperfine's JSON).
set -eu

# The tools, one function each, run in the tree that fresh() set up. The
# script calls itself with --tool NAME under hyperfine, and with --fresh
# SPOOL as hyperfine's --prepare, so every tool pays the same one shell start.
RUN=${TW_BENCH_WORK:-/tmp/tarnwick-bench}/run
BIN=${TW_BENCH_BIN:-}

# A fresh tree for one run: c/in holds hard links to the master spool, so
# setting it up writes no data and every tool meets the same files. The sync
# keeps the write-back of one run out of the next run's time. The last run's
# tree is put aside, not deleted, until the end: on an ext4 without a journal
# the inodes of files deleted in the last seconds are skipped, one by one, by
# every create in their group, so deleting thousands of copies right before a
# run makes the next tool's creates pay for the last one's files.
fresh() {
  if [ -e "$RUN" ]; then
    mkdir -p "${TW_BENCH_WORK:?}/trash"
    mv "$RUN" "$TW_BENCH_WORK/trash/run.$$"
  fi
  mkdir -p "$RUN/c/out" "$RUN/d/out"
  cp -al "${TW_BENCH_WORK:?}/$1" "$RUN/c/in"
  sync
}

tarnwick() {
  cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" "$BIN" "$@" >/dev/null
}
tw_rename() { tarnwick 'C:\IN' 'C:\OUT'; }
tw_copy() { tarnwick 'C:\IN' 'D:\OUT'; }
# One mv for every file: the stack limit raised so that 100,000 names fit
# one argument list.
mv_one() { (ulimit -s 65536 && cd "$RUN/c/in" && exec mv -n -t ../out -- *); }
ls_loop() { (cd "$RUN/c/in" && ls -tr | while IFS= read -r f; do mv -n -- "$f" ../out/; done); }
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
SIZES=${BENCH_SIZES:-"1000 10000 100000"}
RUNS=${BENCH_RUNS:-5}
[ "$RUNS" -ge 5 ] 2>/dev/null || RUNS=5
LOOP_MAX=${BENCH_LOOP_MAX:-10000}
COPY_MAX=${BENCH_COPY_MAX:-10000}
WORK=${BENCH_DIR:-/tmp/tarnwick-bench}
RUN=$WORK/run
STYLE=none
[ "${BENCH_VERBOSE:-0}" = 1 ] && STYLE=basic
rm -rf "$WORK"
mkdir -p "$WORK"
export TW_BENCH_WORK="$WORK" TW_BENCH_BIN="$BIN"

# One line per run: files path tool seconds (or "failed").
TIMES=$WORK/times
: > "$TIMES"

# time_once SPOOL FUNCTION: the seconds of one run of the function, the spool
# fresh before it; "failed" if it failed or did not move every file.
time_once() {
  json=$WORK/last.json
  log=$WORK/last.log
  if hyperfine -N --style "$STYLE" --runs 1 --export-json "$json" \
       --prepare "sh '$SELF' --fresh $1" -n "$2" "sh '$SELF' --tool $2" >"$log" 2>&1; then
    [ "$STYLE" = none ] || cat "$log" >&2
    python3 -c 'import json, sys; print("%.6f" % json.load(open(sys.argv[1]))["results"][0]["times"][0])' "$json"
  else
    cat "$log" >&2
    echo failed
  fi
}

# round FILES PATH SPOOL DEST ROUND NAME=FUNCTION...: one run of every tool,
# starting with the ROUND-th (counted from 0) and wrapping around.
round() {
  n=$1 path=$2 spool=$3 dest=$4 start=$5
  shift 5
  count=$#
  i=0
  while [ $i -lt "$count" ]; do
    k=$(( (start + i) % count + 1 ))
    eval "pair=\${$k}"
    name=${pair%%=*} fn=${pair#*=}
    secs=$(time_once "$spool" "$fn")
    arrived=$(find "$RUN/$dest" -type f | wc -l)
    left=$(find "$RUN/c/in" -type f | wc -l)
    if [ "$secs" != failed ] && { [ "$arrived" -ne "$n" ] || [ "$left" -ne 0 ]; }; then
      echo "bench: $name on $n files: arrived $arrived, left $left" >&2
      secs=failed
    fi
    echo "$n $path $name $secs" >> "$TIMES"
    i=$((i + 1))
  done
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cpus, kernel $(uname -r)," \
  "$(df -T "$WORK" | awk 'NR == 2 { print $2 }') under $WORK; $RUNS interleaved rounds per size"
for n in $SIZES; do
  "$GEN" "$WORK/rename$n" "$n" 1 2048
  [ "$n" -le "$COPY_MAX" ] && "$GEN" "$WORK/copy$n" "$n" 1 16384
  sync
  r=0
  while [ $r -lt "$RUNS" ]; do
    echo "bench: $n files, round $((r + 1)) of $RUNS" >&2
    if [ "$n" -le "$LOOP_MAX" ]; then
      round "$n" rename "rename$n" c/out $r tarnwick=tw_rename mv-n-t=mv_one ls-loop=ls_loop
    else
      round "$n" rename "rename$n" c/out $r tarnwick=tw_rename mv-n-t=mv_one
    fi
    [ "$n" -le "$COPY_MAX" ] && round "$n" copy "copy$n" d/out $r tarnwick=tw_copy rsync=rsync_fsync
    r=$((r + 1))
  done
  mkdir -p "$WORK/trash"
  mv "$WORK/rename$n" "$WORK/trash/rename$n"
  [ "$n" -le "$COPY_MAX" ] && mv "$WORK/copy$n" "$WORK/trash/copy$n"
done
rm -rf "$RUN" "$WORK/trash"

# The report: the median of each tool, the goals read from the medians.
python3 - "$TIMES" "$RUNS" <<'EOF'
import statistics, sys
from collections import defaultdict

runs = defaultdict(list)
failed = set()
for line in open(sys.argv[1]):
    n, path, tool, secs = line.split()
    if secs == "failed":
        failed.add((int(n), path, tool))
    else:
        runs[(int(n), path, tool)].append(float(secs))
med = {k: statistics.median(v) for k, v in runs.items() if (k not in failed)}

print("medians of %s interleaved runs, seconds" % sys.argv[2])
print("%-7s %-7s %-9s %10s %10s %10s  %s" % ("files", "path", "tool", "median", "min", "max", "files/s"))
for k in sorted(runs.keys() | failed):
    n, path, tool = k
    if k in med:
        v = runs[k]
        print("%-7d %-7s %-9s %10.3f %10.3f %10.3f  %.0f" % (n, path, tool, med[k], min(v), max(v), n / med[k]))
    else:
        print("%-7d %-7s %-9s %10s" % (n, path, tool, "failed"))

print()
print("| path | figure | goal | met? |")
print("|---|---|---|---|")
def row(path, figure, goal, met):
    print("| %s | %s | %s | %s |" % (path, figure, goal, "yes" if met else "**no**"))
sizes = sorted({k[0] for k in runs.keys() | failed})
for n in sizes:
    tw = med.get((n, "rename", "tarnwick"))
    loop = med.get((n, "rename", "ls-loop"))
    mv = med.get((n, "rename", "mv-n-t"))
    if tw and loop:
        x = loop / tw
        row("rename, %d files" % n, "%.1fx the shell loop" % x, "at least 10x the shell loop", x >= 10)
    if tw and mv:
        x = tw / mv
        row("rename, %d files" % n, "%.2fx the time of one `mv -n -t`" % x, "within 4x of one `mv -n -t`", x <= 4)
for n in sizes:
    tw = med.get((n, "copy", "tarnwick"))
    rs = med.get((n, "copy", "rsync"))
    if tw and rs:
        x = rs / tw
        row("copy, %d files" % n, "%.2fx rsync --fsync" % x, "at least 1.0x rsync, flushing the folder too", x >= 1.0)
for a, b in zip(sizes, sizes[1:]):
    keys = [(a, "rename", "tarnwick"), (b, "rename", "tarnwick"), (a, "rename", "mv-n-t"), (b, "rename", "mv-n-t")]
    if all(k in med for k in keys):
        g_tw = med[keys[1]] / med[keys[0]]
        g_mv = med[keys[3]] / med[keys[2]]
        row("growth, rename %d to %d" % (a, b), "x%.2f (`mv -n -t` x%.2f): %.2f of it" % (g_tw, g_mv, g_tw / g_mv),
            "within 1.1x of `mv -n -t`'s growth", g_tw / g_mv <= 1.1)
EOF

if [ "${BENCH_BIG:-0}" = 1 ]; then
  echo
  echo "one 1 GiB file, copy path (each the median of $RUNS interleaved runs)"
  "$GEN" "$WORK/masterbig" big
  sync
  : > "$TIMES"
  r=0
  while [ $r -lt "$RUNS" ]; do
    round 1 big masterbig d/out $r tarnwick=tw_copy cp_sync=big_cp_sync cp_only=big_cp_only
    r=$((r + 1))
  done
  python3 - "$TIMES" <<'EOF'
import statistics, sys
from collections import defaultdict
runs = defaultdict(list)
for line in open(sys.argv[1]):
    _, _, tool, secs = line.split()
    runs[tool].append(secs)
for tool, v in runs.items():
    if "failed" in v:
        print("  %-10s failed" % tool)
    else:
        s = statistics.median(map(float, v))
        print("  %-10s %8.2f s %8.0f MB/s" % (tool, s, 1024 / s))
EOF
  rm -rf "$WORK/masterbig"
fi

if [ "${BENCH_PROFILE:-0}" = 1 ] && command -v strace >/dev/null; then
  "$GEN" "$WORK/rename1000" 1000 1 2048
  "$GEN" "$WORK/copy1000" 1000 1 16384
  for path in rename copy; do
    echo
    echo "system calls of tarnwick, $path path, 1,000 files (strace -c -w, wall time)"
    fresh $path"1000"
    if [ $path = rename ]; then dest='C:\OUT'; else dest='D:\OUT'; fi
    (cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" \
      strace -f -c -w -o "$WORK/strace.$path" "$BIN" 'C:\IN' "$dest" >/dev/null)
    head -n 14 "$WORK/strace.$path"
  done
fi

rm -rf "$RUN" "$WORK/trash"
