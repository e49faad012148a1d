#!/bin/sh
# The Debian package as a sysop meets it: built (make deb), checked by
# lintian (no errors), installed with dpkg -i, its program run from where the
# package put it, its units verified by systemd-analyze where it is there,
# one pass made as the service's user, and the package purged again.
# Needs root (dpkg -i); skips without it.
#   usage: sh scripts/deb_check.sh
set -eu

if [ "$(id -u)" != 0 ]; then
  echo "deb_check: skipped: installing a package needs root"
  exit 0
fi
make deb
deb=$(ls build-deb/tarnwick_*.deb)
lintian --fail-on error --info "$deb"

if dpkg -s tarnwick >/dev/null 2>&1; then
  echo "deb_check: a tarnwick package is installed already; not touched" >&2
  exit 1
fi
dpkg -i "$deb"
trap 'dpkg --purge tarnwick >/dev/null' EXIT

[ "$(command -v tarnwick)" = /usr/bin/tarnwick ]
/usr/bin/tarnwick --version
man -w tarnwick | grep -q '/usr/share/man/man1/tarnwick.1.gz'
getent passwd tarnwick >/dev/null
[ "$(stat -c %U /var/spool/tarnwick/IN)" = tarnwick ]

if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify /lib/systemd/system/tarnwick.service /lib/systemd/system/tarnwick.timer \
    /lib/systemd/system/tarnwick.path
else
  echo "deb_check: systemd-analyze not present; the units are not verified"
fi

# One pass as the service runs it: its user, its working folder, S: the spool.
name=DEBCHECK.MSG
echo "a mail of the package check" > /var/spool/tarnwick/IN/$name
chown tarnwick:tarnwick /var/spool/tarnwick/IN/$name
if [ -d /run/systemd/system ]; then
  systemctl start tarnwick.service
else
  install -d -o tarnwick -g tarnwick -m 0755 /var/lib/tarnwick
  (cd /var/lib/tarnwick &&
    setpriv --reuid=tarnwick --regid=tarnwick --init-groups \
      env TARNWICK_DRIVE_S=/var/spool/tarnwick /usr/bin/tarnwick 'S:\IN' 'S:\OUT' '*' yes \
      </dev/null)
fi
[ -f /var/spool/tarnwick/OUT/$name ]
[ ! -e /var/spool/tarnwick/IN/$name ]
grep -q "Moved S:\\\\IN\\\\$name to S:\\\\OUT" /var/lib/tarnwick/TARNWICK.LOG
rm -f /var/spool/tarnwick/OUT/$name

trap - EXIT
dpkg --purge tarnwick
[ ! -e /usr/bin/tarnwick ] && [ ! -e /var/lib/tarnwick ] && [ ! -e /var/spool/tarnwick ]
echo "deb_check: the package built, installed, ran a pass and was purged"
