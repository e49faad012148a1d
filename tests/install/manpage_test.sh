#!/bin/sh
# The manual page must format without a single warning.
set -eu
out=$(groff -man -Tutf8 -ww "$1" 2>&1 >/dev/null)
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
echo "manual page formats cleanly"
