#!/usr/bin/env bash
# Runs a command as on a machine at another hour and in another time zone:
#
#   scripts/shifted-clock.sh SHIFT ZONE COMMAND [ARGUMENT…]
#
# SHIFT moves the wall clock: +12h, -90m, +3d, +86400 (seconds), or
# @DATE, the moment the clock shows as the command starts ("@2026-12-31
# 23:59:00 UTC"); ZONE is the time zone it runs in (TZ, such as
# Pacific/Kiritimati). libfaketime (Debian's faketime) is preloaded into the
# command and every process it starts (tests, the app, its desktop), each
# moved by the same offset; the monotonic and boot clocks stay, so timers,
# timeouts and the engine's deadlines run as they do, with one exception:
# libfaketime 0.9.10 moves the deadline of a timed wait on the monotonic
# clock (a condition variable's, a Node `Atomics.wait`'s) by the shift too,
# so under a shift back such a wait ends late, and one of a few seconds
# (the script runner's `delay`) outlasts the 10 s its worker allows it. Run
# what waits so at a shift forward.
#
# libfaketime's processes share a lock that each takes as it starts and
# around every file status it reads, and one killed while holding it (a
# placeholder app ended moments after it was spawned) would leave every
# other waiting for ever. Here they share one that cannot run out: a
# semaphore counted from the largest value, so a hold that is never given
# back only lowers it by one. Under the sanitizers, the leak check is left
# to the run at the machine's own hour (its tracer thread trips over the
# preloaded library as a program exits).
set -euo pipefail
usage() {
  echo "usage: scripts/shifted-clock.sh SHIFT ZONE COMMAND [ARGUMENT…]"
  echo "  Runs COMMAND with the wall clock moved by SHIFT (+12h, -90m, +3d, +SECONDS, or @DATE, the moment"
  echo "  it shows as the command starts) and in the time zone ZONE, under libfaketime. The monotonic clock"
  echo "  stays, but under a shift back (-N) a timed wait on it ends late (libfaketime moves its deadline):"
  echo "  waits of a few seconds outlast the timeouts around them, so run such tests at a shift forward."
}
source "$(dirname "$0")/words.sh"
if [ $# -ge 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  usage
  exit 0
fi
# A SHIFT back starts with "-" too; any other option is none of this command's.
if [ $# -ge 1 ] && [[ "$1" == -* ]] && ! [[ "$1" =~ ^-[0-9] ]]; then refuse_words "unknown option $1"; fi
if [ $# -lt 3 ]; then refuse_words "SHIFT, ZONE and a COMMAND are needed"; fi
shift_by=$1 zone=$2
shift 2

library="$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$' | head -n 1 || true)"
if [ -z "$library" ]; then
  echo "shifted-clock: libfaketime is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -e "/usr/share/zoneinfo/$zone" ]; then
  echo "shifted-clock: no time zone $zone" >&2
  exit 2
fi
case "$shift_by" in
  @*)
    target="$(date -d "${shift_by#@}" +%s)" || exit 2
    shift_by="$(printf '%+d' $((target - $(date +%s))))"
    ;;
  [+-][0-9]*) ;;
  *)
    echo "shifted-clock: SHIFT is +N[smhdy], -N[smhdy] or @DATE, not '$shift_by'" >&2
    exit 2
    ;;
esac

# The shared lock (a glibc named semaphore: its value, then the flag of one
# shared between processes) and the few bytes of memory libfaketime keeps
# beside it, private to this user and removed at the end.
domain="tarnhollow-clock-$$"
cleanup() { rm -f "/dev/shm/sem.$domain" "/dev/shm/$domain"; }
trap cleanup EXIT
(
  umask 077
  printf '\xff\xff\xff\x7f\x00\x00\x00\x00\x80\x00\x00\x00' >"/dev/shm/sem.$domain"
  head -c 20 /dev/zero >>"/dev/shm/sem.$domain"
  head -c 4096 /dev/zero >"/dev/shm/$domain"
)

status=0
TZ="$zone" FAKETIME="$shift_by" DONT_FAKE_MONOTONIC=1 FAKETIME_SHARED="/$domain /$domain" LD_PRELOAD="$library" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0" "$@" || status=$?
exit "$status"
