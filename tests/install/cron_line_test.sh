#!/bin/sh
# The README's cron line, run as cron runs it (sh) and under bash, on a spool
# of its own: pass.status must record the pass's own exit status, 255 for a
# pass that fails (no destination folder) and 0 for one that works.
set -eu
readme=$1
binary=$2
line=$(grep -m1 '^\* \* \* \* \*' "$readme" | sed 's/^\* \* \* \* \*  *//')
[ -n "$line" ] || { echo "no cron line in $readme"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for shell in sh bash; do
  rm -rf "$root/work" "$root/spool"
  mkdir -p "$root/work" "$root/spool/IN"
  echo mail >"$root/spool/IN/0000012A.MSG"
  run=$(printf '%s' "$line" | sed -e "s#/var/lib/tarnwick#$root/work#g" -e "s#/var/spool/mail#$root/spool#g" \
    -e "s# tarnwick '# $binary '#")
  "$shell" -c "$run"
  tail -n1 "$root/work/pass.status" | grep -q ' exit 255$' || {
    echo "$shell: a failing pass recorded: $(tail -n1 "$root/work/pass.status")"
    exit 1
  }
  mkdir "$root/spool/OUT"
  "$shell" -c "$run"
  tail -n1 "$root/work/pass.status" | grep -q ' exit 0$' || {
    echo "$shell: a pass that worked recorded: $(tail -n1 "$root/work/pass.status")"
    exit 1
  }
  [ -f "$root/spool/OUT/0000012A.MSG" ] || { echo "$shell: nothing moved"; exit 1; }
done
echo "the cron line records each pass's status under sh and bash"
