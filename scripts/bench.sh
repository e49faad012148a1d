#!/bin/sh
# Benchmarks TARNWICK against the tools a user would reach for instead and
# against floors written in C with the same promises (bench/floor_*.c), on up
# to three file systems: the temporary folder's, a tmpfs, and an ext4 with a
# journal in a loop image that the bench makes (the last two need root to
# mount; without it they are skipped with a line that says so).
#   rename path (one drive, 2 KB files): tarnwick C:\IN C:\OUT; one
#       mv -n -t for all files; floor_rename (list, sort by date, per file
#       a read lease and a no-replace rename)
#   copy path (two drives, 16 KB files): tarnwick C:\IN D:\OUT; floor_copy
#       (per file O_TMPFILE, flush, linkat, flush the folder, unlink, the
#       date kept), and again keeping a pending record per copy; rsync --remove-source-files --times with and without
#       --fsync
#   large files (two drives, one file): tarnwick; floor_copy in the DOS
#       program's 11,766-byte blocks and in 1 MiB blocks;
#       cp --preserve=timestamps followed by sync -f of the destination
# Every tool of a job runs once per round, in an order that moves on by one
# each round, on a spool rebuilt from hard links before each run (hyperfine's
# --prepare, not timed), so that a slow spell of a busy machine falls on all
# of them. hyperfine gives each run's wall, user and system time; GNU time
# gives the peak resident set on the rename path at its largest size. After
# every run the tree shows whether every file arrived whole and none was
# left. bench/report.py turns the runs into the table of bench/RESULTS.md:
# medians, min and max, paired ratios (the median of the per-round ratios)
# and one line per goal of the speed issue, met or not, followed by the
# notes kept by hand in bench/NOTES.md.
#   usage: sh scripts/bench.sh BUILD_DIR
#   BENCH_SIZES       rename spool sizes ("1000 10000 100000"; "" for none)
#   BENCH_COPY_SIZES  copy spool sizes ("1000 10000")
#   BENCH_BIG         large file sizes in bytes ("1073741824 2147483647";
#                     "" for none)
#   BENCH_ROUNDS      rounds per job (5; BENCH_RUNS is read too)
#   BENCH_FS          file systems: any of "tmp tmpfs ext4j" (all three)
#   BENCH_DIR         the work folder (${TMPDIR:-/tmp}/tarnwick-bench)
#   BENCH_IMAGE       size of the ext4 loop image, sparse (16G)
#   BENCH_OUT         where the table goes (bench/RESULTS.md)
#   BENCH_PROFILE=1   adds strace -c of tarnwick at 1,000 files per path
#   BENCH_VERBOSE=1   shows hyperfine's own reports
# Needs hyperfine, rsync, python3, GNU time (package time), cc, and for the
# journalled ext4 mkfs.ext4 (e2fsprogs) and mount.
set -eu

# The tools, one function each, run in the tree that fresh() set up under
# the file system's folder BASE. The script calls itself with --tool BASE
# NAME under hyperfine and with --fresh BASE SPOOL as hyperfine's --prepare,
# so every tool pays the same one shell start.
BIN=${TW_BENCH_BIN:-}
FLOORS=${TW_BENCH_FLOORS:-}
MEASURE=

# A fresh tree for one run: c/in holds hard links to the master spool, so
# setting it up writes no data and every tool meets the same files. The sync
# keeps the write-back of one run out of the next run's time. On an ext4 the
# last run's tree is put aside, not deleted, until the job's rounds are done:
# each new inode skips, one by one, the inodes deleted in the last seconds
# in its group, so deleting thousands of copies right before a run would make
# the next tool's creates pay for the last one's files. A large file's tree
# is deleted (one inode, and the space is needed).
fresh() {
  base=$1 spool=$2 keep=$3
  run=$base/run
  if [ -e "$run" ]; then
    if [ "$keep" = keep ]; then
      mkdir -p "$base/trash"
      mv "$run" "$(mktemp -d "$base/trash/run.XXXXXX")/run"
    else
      rm -rf "$run"
    fi
  fi
  mkdir -p "$run/c/out" "$run/d/out"
  cp -al "$base/$spool" "$run/c/in"
  # Twice: a loop image's blocks written back by the first sync land as dirty
  # pages of the image file, which only a second one writes to the disk.
  sync
  sync
}

tarnwick() {
  cd "$RUN/c" && TARNWICK_DRIVE_C="$RUN/c" TARNWICK_DRIVE_D="$RUN/d" TARNWICK_SETTLE=0 \
    $MEASURE "$BIN" "$@" >/dev/null
}
tw_rename() { tarnwick 'C:\IN' 'C:\OUT'; }
tw_copy() { tarnwick 'C:\IN' 'D:\OUT'; }
# One mv for every file: the stack limit raised so that 100,000 names fit
# one argument list.
mv_one() { (ulimit -s 65536 && cd "$RUN/c/in" && exec $MEASURE mv -n -t ../out -- *); }
floor_rename() { $MEASURE "$FLOORS/floor_rename" "$RUN/c/in" "$RUN/c/out"; }
floor_copy() { "$FLOORS/floor_copy" "$RUN/c/in" "$RUN/d/out"; }
floor_record() { "$FLOORS/floor_copy" "$RUN/c/in" "$RUN/d/out" 65536 record; }
floor_11766() { "$FLOORS/floor_copy" "$RUN/c/in" "$RUN/d/out" 11766; }
floor_1m() { "$FLOORS/floor_copy" "$RUN/c/in" "$RUN/d/out" 1048576; }
rsync_fsync() { rsync -r --times --fsync --remove-source-files "$RUN/c/in/" "$RUN/d/out/"; }
rsync_plain() { rsync -r --times --remove-source-files "$RUN/c/in/" "$RUN/d/out/"; }
cp_sync() {
  cp --preserve=timestamps "$RUN/c/in/00000000.MSG" "$RUN/d/out/" && sync -f "$RUN/d/out/00000000.MSG" &&
    rm "$RUN/c/in/00000000.MSG"
}

case ${1:-} in
  --tool)
    RUN=$2/run
    [ "${4:-}" = rss ] && MEASURE="/usr/bin/time -f %M -o $2/last.rss"
    "$3"
    exit
    ;;
  --fresh)
    fresh "$2" "$3" "$4"
    exit
    ;;
esac

REPO=$(cd "$(dirname "$0")/.." && pwd)
SELF=$REPO/scripts/$(basename "$0")
BUILD=${1:-build}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
BIN=$BUILD/tarnwick
GEN=$BUILD/bench_run_spool
FLOORS=$BUILD/bench-floors
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "bench: build tarnwick and bench_run_spool in $BUILD first" >&2; exit 1; }
for tool in hyperfine rsync python3 cc; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
/usr/bin/time -f %M true 2>/dev/null ||
  { echo "bench: GNU time is missing (apt-get install time)" >&2; exit 1; }

RENAME_SIZES=${BENCH_SIZES-"1000 10000 100000"}
COPY_SIZES=${BENCH_COPY_SIZES-"1000 10000"}
BIG_SIZES=${BENCH_BIG-"1073741824 2147483647"}
ROUNDS=${BENCH_ROUNDS:-${BENCH_RUNS:-5}}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "bench: BENCH_ROUNDS must be a number of at least 1" >&2; exit 1; }
FS_LIST=${BENCH_FS:-"tmp tmpfs ext4j"}
WORK=${BENCH_DIR:-${TMPDIR:-/tmp}/tarnwick-bench}
IMAGE_SIZE=${BENCH_IMAGE:-16G}
OUT=${BENCH_OUT:-$REPO/bench/RESULTS.md}
STYLE=none
[ "${BENCH_VERBOSE:-0}" = 1 ] && STYLE=basic
# The largest rename spool is the one whose peak resident set is measured.
RSS_SIZE=$(printf '%s\n' $RENAME_SIZES | sort -n | tail -n 1)

# The floors, built from their C sources for this run.
mkdir -p "$FLOORS"
for f in floor_rename floor_copy; do
  cc -O2 -std=c11 -Wall -Wextra -Werror -o "$FLOORS/$f" "$REPO/bench/$f.c"
done

MOUNTS=
cleanup() {
  for m in $MOUNTS; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
rm -rf "$WORK"
mkdir -p "$WORK"
export TW_BENCH_BIN="$BIN" TW_BENCH_FLOORS="$FLOORS"

# One line per run: fs job size tool round wall user system rss (rss "-"
# where not measured; wall "failed" if the run failed or lost a file).
# Both stay beside the work folder after the run, so that a run cut short
# can still be read with bench/report.py.
TIMES=$WORK.times
META=$WORK.meta
: >"$TIMES"
: >"$META"
meta() { printf '%s\n' "$*" >>"$META"; }
say() { echo "bench: $*" >&2; }

meta "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
meta "load_start=$(cut -d ' ' -f 1-3 /proc/loadavg)"
meta "nproc=$(nproc)"
meta "memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
meta "kernel=$(uname -r)"
meta "rounds=$ROUNDS"
# The command as typed: make bench sets MAKELEVEL for the script.
if [ -n "${MAKELEVEL:-}" ]; then how="make bench (sh scripts/bench.sh $BUILD)"; else how="sh scripts/bench.sh $BUILD"; fi
meta "command=$(env | grep '^BENCH_' | sort | sed "s/=\(.* .*\)/='\1'/" | tr '\n' ' ')$how"
# What was measured: the build type, the commit of the build's source tree
# and whether src/ differed from it.
SRC_DIR=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
SRC_DIR=${SRC_DIR:-$REPO}
TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
if COMMIT=$(git -C "$SRC_DIR" rev-parse --short HEAD 2>/dev/null); then
  LAST=$(git -C "$SRC_DIR" log -1 --format=%h -- src 2>/dev/null || true)
  [ -n "$LAST" ] && [ "$LAST" != "$COMMIT" ] && COMMIT="$COMMIT (src/ as of $LAST)"
  git -C "$SRC_DIR" diff --quiet HEAD -- src 2>/dev/null || COMMIT="$COMMIT with changes under src/"
else
  COMMIT="a tree outside git"
fi
meta "build=${TYPE:-a} build in $BUILD of $COMMIT, tarnwick built $(date -u -r "$BIN" '+%Y-%m-%d %H:%M UTC')"

# describe_fs NAME DIR: a line on what the folder lies on.
describe_fs() {
  src=$(findmnt -n -o SOURCE -T "$2" | head -n 1)
  type=$(findmnt -n -o FSTYPE -T "$2" | head -n 1)
  opts=$(findmnt -n -o OPTIONS -T "$2" | head -n 1 | cut -d , -f 1-3)
  journal=
  # A journalled ext4 has its jbd2 entry, named for the device.
  if [ "$type" = ext4 ] && [ -d /proc/fs/jbd2 ]; then
    if ls /proc/fs/jbd2 | grep -q "^$(basename "$(readlink -f "$src")")-"; then
      journal=", with a journal"
    else
      journal=", without a journal"
    fi
  fi
  meta "fs.$1=$type$journal on $src ($opts)"
}

# mount_fs NAME: sets BASE to the folder of that file system under WORK,
# made and mounted as needed, or fails with a line on why it is skipped.
mount_fs() {
  dir=$WORK/$1
  BASE=$dir
  mkdir -p "$dir"
  case $1 in
    tmp) ;;
    tmpfs)
      [ "$(id -u)" -eq 0 ] || { meta "skipped.tmpfs=mounting a tmpfs needs root"; return 1; }
      mount -t tmpfs -o size=8g,mode=755 tarnwick-bench "$dir" 2>"$WORK/mount.err" ||
        { meta "skipped.tmpfs=mount failed: $(head -n 1 "$WORK/mount.err")"; return 1; }
      MOUNTS="$dir $MOUNTS"
      ;;
    ext4j)
      [ "$(id -u)" -eq 0 ] || { meta "skipped.ext4j=mounting a loop image needs root"; return 1; }
      command -v mkfs.ext4 >/dev/null || { meta "skipped.ext4j=mkfs.ext4 is missing (e2fsprogs)"; return 1; }
      truncate -s "$IMAGE_SIZE" "$WORK/ext4j.img"
      mkfs.ext4 -q -F -O has_journal -E lazy_itable_init=0,lazy_journal_init=0 "$WORK/ext4j.img" ||
        { meta "skipped.ext4j=mkfs.ext4 failed"; return 1; }
      mount -o loop "$WORK/ext4j.img" "$dir" 2>"$WORK/mount.err" ||
        { meta "skipped.ext4j=mount failed: $(head -n 1 "$WORK/mount.err")"; return 1; }
      MOUNTS="$dir $MOUNTS"
      ;;
    *)
      meta "skipped.$1=no such file system in the bench (tmp, tmpfs, ext4j)"
      return 1
      ;;
  esac
  describe_fs "$1" "$dir"
}

# time_once BASE SPOOL KEEP TOOL [rss]: "wall user system rss" of one run of
# the tool, the spool fresh before it; "failed - - -" if it failed.
time_once() {
  json=$1/last.json
  log=$1/last.log
  rm -f "$1/last.rss"
  if hyperfine -N --style "$STYLE" --runs 1 --export-json "$json" \
    --prepare "sh '$SELF' --fresh '$1' $2 $3" -n "$4" "sh '$SELF' --tool '$1' $4 ${5:-}" >"$log" 2>&1; then
    [ "$STYLE" = none ] || cat "$log" >&2
    rss=-
    [ -s "$1/last.rss" ] && rss=$(tail -n 1 "$1/last.rss")
    python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("%.6f %.6f %.6f %s" % (r["times"][0], r["user"], r["system"], sys.argv[2]))' "$json" "$rss"
  else
    cat "$log" >&2
    echo "failed - - -"
  fi
}

# round FS BASE JOB SIZE SPOOL DEST KEEP BYTES ROUND NAME=FUNCTION...: one
# run of every tool, starting with the ROUND-th (counted from 0) and wrapping
# around. A run counts only if DEST holds every file with all its bytes and
# the source folder is empty.
round() {
  fs=$1 base=$2 job=$3 n=$4 spool=$5 dest=$6 keep=$7 bytes=$8 start=$9
  shift 9
  count=$#
  files=$n
  [ "$job" = big ] && files=1
  i=0
  while [ $i -lt "$count" ]; do
    k=$(((start + i) % count + 1))
    eval "pair=\${$k}"
    name=${pair%%=*} fn=${pair#*=}
    rss=
    [ "$job" = rename ] && [ "$n" = "$RSS_SIZE" ] && rss=rss
    line=$(time_once "$base" "$spool" "$keep" "$fn" $rss)
    run=$base/run
    arrived=$(find "$run/$dest" -type f | wc -l)
    size=$(find "$run/$dest" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
    left=$(find "$run/c/in" -type f | wc -l)
    if [ "${line%% *}" != failed ] &&
      { [ "$arrived" -ne "$files" ] || [ "$size" != "$bytes" ] || [ "$left" -ne 0 ]; }; then
      say "$name, $job $n on $fs: arrived $arrived files of $size bytes, left $left"
      line="failed - - -"
    fi
    echo "$fs $job $n $name $start $line" >>"$TIMES"
    i=$((i + 1))
  done
}

# The sizes of one file system's small-file jobs, smallest first.
ALL_SIZES=$(printf '%s\n' $RENAME_SIZES $COPY_SIZES | sort -n -u)
has() { case " $1 " in *" $2 "*) return 0 ;; esac; return 1; }

for fs in $FS_LIST; do
  if ! mount_fs "$fs"; then
    say "$(sed -n "s/^skipped\.$fs=/$fs skipped: /p" "$META")"
    continue
  fi
  base=$BASE
  keep=keep
  [ "$fs" = tmpfs ] && keep=drop
  for n in $ALL_SIZES; do
    has "$RENAME_SIZES" "$n" && "$GEN" "$base/rename$n" "$n" 1 2048
    has "$COPY_SIZES" "$n" && "$GEN" "$base/copy$n" "$n" 1 16384
    sync
    r=0
    while [ $r -lt "$ROUNDS" ]; do
      say "$fs: $n files, round $((r + 1)) of $ROUNDS"
      has "$RENAME_SIZES" "$n" && round "$fs" "$base" rename "$n" "rename$n" c/out "$keep" $((n * 2048)) $r \
        tarnwick=tw_rename mv-n-t=mv_one floor=floor_rename
      has "$COPY_SIZES" "$n" && round "$fs" "$base" copy "$n" "copy$n" d/out "$keep" $((n * 16384)) $r \
        tarnwick=tw_copy floor=floor_copy floor-record=floor_record rsync-fsync=rsync_fsync \
        rsync=rsync_plain
      r=$((r + 1))
    done
    rm -rf "$base/run" "$base/trash" "$base/rename$n" "$base/copy$n"
  done
  for bytes in $BIG_SIZES; do
    "$GEN" "$base/big" 1 1 "$bytes"
    sync
    r=0
    while [ $r -lt "$ROUNDS" ]; do
      say "$fs: one file of $bytes bytes, round $((r + 1)) of $ROUNDS"
      round "$fs" "$base" big "$bytes" big d/out drop "$bytes" $r \
        tarnwick=tw_copy floor-11766=floor_11766 floor-1m=floor_1m cp-sync=cp_sync
      r=$((r + 1))
    done
    rm -rf "$base/run" "$base/big"
  done
  if [ "${BENCH_PROFILE:-0}" = 1 ] && command -v strace >/dev/null; then
    "$GEN" "$base/rename1000" 1000 1 2048
    "$GEN" "$base/copy1000" 1000 1 16384
    for path in rename copy; do
      fresh "$base" "$path"1000 drop
      if [ $path = rename ]; then dest='C:\OUT'; else dest='D:\OUT'; fi
      run=$base/run
      (cd "$run/c" && TARNWICK_DRIVE_C="$run/c" TARNWICK_DRIVE_D="$run/d" TARNWICK_SETTLE=0 \
        strace -f -c -w -o "$WORK/strace.$fs.$path" "$BIN" 'C:\IN' "$dest" >/dev/null)
      { echo "profile.$fs.$path<<"; head -n 16 "$WORK/strace.$fs.$path"; echo ">>"; } >>"$META"
    done
    rm -rf "$base/run" "$base/rename1000" "$base/copy1000"
  fi
  case " $MOUNTS " in *" $base "*) umount "$base" && MOUNTS=$(echo "$MOUNTS" | sed "s|$base||") ;; esac
  rm -rf "$base"
done

meta "load_end=$(cut -d ' ' -f 1-3 /proc/loadavg)"
meta "finished=$(date -u '+%Y-%m-%d %H:%M UTC')"
python3 "$REPO/bench/report.py" "$META" "$TIMES" "$REPO/bench/NOTES.md" >"$OUT.new"
mv "$OUT.new" "$OUT"
say "wrote $OUT"
