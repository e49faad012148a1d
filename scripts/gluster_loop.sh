#!/bin/sh
# A GlusterFS volume served on loopback, mounted twice, for the tests of a
# spool shared by several hosts: the two mounts are two clients, as two
# hosts would have them. glusterd runs in a network namespace of its own
# (its ports and 127.0.0.2 are nobody else's) and in a mount namespace of
# its own, where its state, its sockets and its logs lie in private folders;
# its brick is a folder under DIR. The mounts are made from this mount
# namespace, by clients that live in the network namespace.
#
#   gluster_loop.sh up DIR [OWNER]   DIR/m1 and DIR/m2 mount one volume
#   gluster_loop.sh down DIR         everything up made goes again
#
# up exits 0 when both mounts stand, 77 when a tool or privilege it needs is
# missing (the reason on standard error), 1 when a step failed (the reason
# and the end of glusterd's log on standard error; what was made is torn
# down again). Every step has a time limit. A watchdog tears everything down
# when the process OWNER ends (the test that asked for the volume, however
# it ends) or after ten minutes, whichever comes first; down is safe to call
# more than once.
set -u

step_limit=30
life_limit=600

usage() {
  echo "usage: $0 up DIR [OWNER] | down DIR" >&2
  exit 2
}

[ $# -ge 2 ] || usage
what=$1
dir=$2
case $dir in /*) ;; *) dir=$(pwd)/$dir ;; esac
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH

skip() {
  echo "gluster_loop: $*" >&2
  exit 77
}

# Whether a folder is a mount point now, read from the mount table: a stat of
# a dead FUSE mount could hang.
mounted() {
  awk -v at="$1" '$5 == at { found = 1 } END { exit !found }' /proc/self/mountinfo
}

down() {
  ns=$(cat "$dir/ns" 2>/dev/null || true)
  watchdog=$(cat "$dir/watchdog.pid" 2>/dev/null || true)
  if [ -n "$watchdog" ] && [ "$watchdog" != "$$" ]; then
    kill "$watchdog" 2>/dev/null || true
  fi
  for m in m1 m2; do
    if mounted "$dir/$m"; then
      timeout 10 umount "$dir/$m" 2>/dev/null || timeout 5 umount -l "$dir/$m" 2>/dev/null || true
    fi
  done
  # Every process in the namespace is one this fixture started: glusterd,
  # its brick, the two clients.
  if [ -n "$ns" ] && [ -e "/run/netns/$ns" ]; then
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    if [ -n "$pids" ]; then
      # shellcheck disable=SC2086
      kill -TERM $pids 2>/dev/null || true
      i=0
      while [ $i -lt 50 ] && [ -n "$(ip netns pids "$ns" 2>/dev/null)" ]; do
        sleep 0.1
        i=$((i + 1))
      done
      pids=$(ip netns pids "$ns" 2>/dev/null || true)
      # shellcheck disable=SC2086
      [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    fi
    for m in m1 m2; do
      if mounted "$dir/$m"; then timeout 5 umount -l "$dir/$m" 2>/dev/null || true; fi
    done
    timeout 10 ip netns del "$ns" 2>/dev/null || true
  fi
  rm -f "$dir/ns" "$dir/watchdog.pid"
}

fail() {
  echo "gluster_loop: $*" >&2
  if [ -f "$dir/log/glusterd.log" ]; then
    echo "gluster_loop: the end of glusterd's log:" >&2
    tail -n 15 "$dir/log/glusterd.log" >&2
  fi
  down
  exit 1
}

# The gluster command line, in glusterd's namespaces.
cli() {
  timeout "$step_limit" nsenter -t "$(cat "$dir/glusterd.pid")" -m -n gluster --mode=script "$@"
}

up() {
  [ "$(id -u)" = 0 ] || skip "serving a GlusterFS volume needs root"
  for tool in ip nsenter unshare timeout glusterd gluster glusterfs; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  [ -c /dev/fuse ] || skip "no /dev/fuse to mount the volume with"
  mkdir -p "$dir/brick" "$dir/lib" "$dir/log" "$dir/m1" "$dir/m2" || fail "cannot make the folders under $dir"
  ns=tarnwick-gl-$$
  timeout 10 ip netns add "$ns" 2>"$dir/log/netns.err" ||
    skip "cannot make a network namespace: $(cat "$dir/log/netns.err")"
  echo "$ns" >"$dir/ns"

  # From here on, whatever happens to the caller, it all goes again.
  owner=${3:-}
  setsid sh -c '
    owner=$1 life=$2 script=$3 dir=$4
    end=$(( $(date +%s) + life ))
    while [ "$(date +%s)" -lt "$end" ]; do
      if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then break; fi
      sleep 1
    done
    exec sh "$script" down "$dir"' watchdog "$owner" "$life_limit" "$script" "$dir" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watchdog.pid"

  timeout 10 ip -n "$ns" link set lo up || fail "cannot bring up the loopback device of $ns"

  # glusterd in its own mount namespace: /run (its sockets), its state
  # folder and its log folder are private there.
  mkdir -p /var/lib/glusterd /var/log/glusterfs
  setsid nsenter --net="/run/netns/$ns" unshare --mount --propagation private sh -c '
    dir=$1
    mount -t tmpfs tmpfs /run && mkdir -p /run/gluster &&
    mount --bind "$dir/lib" /var/lib/glusterd &&
    mount --bind "$dir/log" /var/log/glusterfs &&
    exec glusterd -N --pid-file="$dir/glusterd.pid"' glusterd "$dir" \
    </dev/null >"$dir/log/glusterd.out" 2>&1 &
  i=0
  until [ -s "$dir/glusterd.pid" ] && cli volume list >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "glusterd did not answer within 20 s ($(cat "$dir/log/glusterd.out"))"
    sleep 0.2
  done

  # 127.0.0.1 is refused as a brick's host; the brick lies on the root file
  # system, which needs force.
  cli volume create tarnwick 127.0.0.2:"$dir/brick" force >"$dir/log/create.out" 2>&1 ||
    fail "volume create: $(cat "$dir/log/create.out")"
  cli volume start tarnwick >"$dir/log/start.out" 2>&1 || fail "volume start: $(cat "$dir/log/start.out")"

  for m in m1 m2; do
    timeout "$step_limit" nsenter --net="/run/netns/$ns" glusterfs --process-name fuse \
      --volfile-server=127.0.0.2 --volfile-id=tarnwick --log-file="$dir/log/$m.log" "$dir/$m" ||
      fail "the client could not mount $dir/$m"
    i=0
    until mounted "$dir/$m"; do
      i=$((i + 1))
      [ $i -le 100 ] || fail "$dir/$m was not mounted within 20 s"
      sleep 0.2
    done
  done
  # The mounts are one volume.
  echo probe >"$dir/m1/.probe" && timeout 10 cat "$dir/m2/.probe" >/dev/null 2>&1 ||
    fail "what is written through $dir/m1 cannot be read through $dir/m2"
  rm -f "$dir/m1/.probe"
  chmod 0777 "$dir/m1"
}

case $what in
  up) up "$@" ;;
  down) down ;;
  *) usage ;;
esac
