#!/bin/sh
# Runs tests of a test executable as a user without privileges (nobody,
# 65534, no groups) in a temporary folder that user owns: publishing a
# nameless file and taking a read lease are then what any user gets, where
# root's capabilities would hide a fault. Skipped (exit 77) where this
# process cannot become another user.
# Usage: as_nobody.sh TEST-EXECUTABLE GTEST-FILTER
set -eu
binary=$1
filter=$2
if [ "$(id -u)" != 0 ]; then
  echo "skipped: not root, cannot run as another user"
  exit 77
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "skipped: no setpriv (util-linux)"
  exit 77
fi
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if ! as_nobody test -x "$binary"; then
  echo "skipped: $binary is out of reach for user 65534"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chown 65534:65534 "$dir"
cd "$dir"
TMPDIR=$dir HOME=$dir as_nobody "$binary" --gtest_filter="$filter"
