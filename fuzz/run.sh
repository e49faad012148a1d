#!/bin/sh
# Runs every fuzz target of a build for a bounded time:
#   sh fuzz/run.sh BUILD_DIR SECONDS
# Each target starts from its committed seeds (fuzz/seeds/<name>, read only)
# and the corpus it grew before (BUILD_DIR/corpus/<name>, outside git).
# A crash, a broken property or a hang leaves its input in
# BUILD_DIR/artifacts/ and makes the run fail; the other targets still run.
set -u
build=${1:?build directory}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/corpus" "$build/artifacts"

failed=""
summary=""
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  corpus="$build/corpus/$name"
  seeds="$here/seeds/$name"
  log="$build/artifacts/$name.log"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  echo "fuzz_$name: ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "$corpus" $seeds >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    failed="$failed $name"
    echo "fuzz_$name FAILED (exit $rc), see $log:"
    grep -E 'property broken|runtime error|ERROR:|Test unit written' "$log" | head -n 8
  fi
  summary="$summary
  fuzz_$name: ${runs:-?} executions in ${seconds}s, exit $rc"
done

echo "fuzz summary:$summary"
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed (inputs in $build/artifacts/)"
  exit 1
fi
[ -n "$summary" ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
