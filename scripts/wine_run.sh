#!/bin/sh
# Runs one Windows program of the tests under wine, for ctest. When many
# processes start at once, wine now and then fails to start one at all: it
# ends at once with no output, before the program's first line. Such a start
# is tried again (up to three times, said on the output); any run that
# printed something is the program's own and counts as it ended.
#   usage: sh scripts/wine_run.sh PROGRAM.exe [arguments]
out=$(mktemp "${TMPDIR:-/tmp}/wine_run.XXXXXX")
status=0
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ]; then
    break
  fi
  echo "wine_run: wine did not start $1 (status $status, attempt $attempt)"
done
cat "$out"
rm -f "$out"
exit "$status"
