#!/usr/bin/env bash
# Checks the README's run command on a real X server, from a fresh clone:
# under Xvfb with the openbox window manager, `./scripts/run.sh` must open the
# live viewer onto the app's desktop; a picture of the whole X display is
# written to PICTURE; the desktop must list the app as io.velmorra.tarnhollow
# with its bundle's version and run.sh name its pid; closing the viewer must
# quit the app (run.sh ends with status 0 and the app's log with "Tarnhollow
# quit"); run again, quitting the app must close the viewer, and run.sh tell
# so; and run a third time, a killed app leaves its desktop and the viewer
# running, run.sh says it ended and, when a copy joins the desktop again,
# names its pid, and closing the viewer ends the desktop without the shell
# reporting the killed process.
#
#   scripts/check-run-on-x.sh PICTURE.png [WORK-FOLDER]
#
# The clone, its build and the logs go into WORK-FOLDER (a new temporary
# folder when not given). CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/check-run-on-x.sh PICTURE.png [WORK-FOLDER]
  Checks the run command on a real X server (Xvfb and openbox) from a fresh clone:
  the live viewer opens, a picture of the display goes to PICTURE.png, closing the
  viewer quits the app, quitting the app closes the viewer, a killed app is told.
  The clone, its build and the logs go into WORK-FOLDER (default: a new temporary one).
EOF
}
source "$(dirname "$0")/words.sh"
take_words 2 "$@"
picture="$(realpath -m "${1:?usage: check-run-on-x.sh PICTURE.png [WORK-FOLDER]}")"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
work="$(realpath "$work")"

started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() { echo "check-run-on-x: $*" >&2; exit 1; }

rm -rf "$work/clone"
git clone --quiet "$root" "$work/clone"

# The X server picks a free display number and writes it out.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1680x1050x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
number="$(head -n 1 "$work/display")"
[ -n "$number" ] || fail "Xvfb didn't start (see $work/xvfb.log)"
export DISPLAY=":$number"
LANG=C.UTF-8 openbox >"$work/openbox.log" 2>&1 &
started+=($!)

home="$work/home"
rm -rf "$home" && mkdir -p "$home" && chmod 700 "$home"
export HOME="$home" XDG_RUNTIME_DIR="$home"
unset WAYLAND_DISPLAY TARNHOLLOW_DESKTOP

viewer_title="Tarnhollow desktop"
viewer_open() { wmctrl -l 2>/dev/null | grep -q "$viewer_title"; }
wait_until() {  # SECONDS CONDITION…
  local seconds="$1"; shift
  for _ in $(seq "$((seconds * 10))"); do "$@" && return 0; sleep 0.1; done
  return 1
}
not() { ! "$@"; }

# Closing the viewer quits the app.
(cd "$work/clone" && ./scripts/run.sh) >"$work/run-1.log" 2>&1 &
run=$!
started+=("$run")
wait_until 3600 viewer_open || fail "the viewer didn't open (see $work/run-1.log)"
grep -q "menu-bar icon: visible true" "$work/run-1.log" || wait_until 30 grep -q "menu-bar icon: visible true" "$work/run-1.log"
sleep 3  # the first pictures reach the viewer
mkdir -p "$(dirname "$picture")"
import -window root "$picture"
# The app runs from its bundle, under its identity and version.
bundle="$work/clone/build/release/Tarnhollow.app"
desktop="$bundle/bin/tarnhollow-desktop"
socket="$(ls -t "$home"/desktop-*/desktop.sock | head -n 1)"
app_pid="$(basename "$(dirname "$socket")")"
app_pid="${app_pid#desktop-}"
version="$(sed -n 's/.*"CFBundleShortVersionString" *: *"\([^"]*\)".*/\1/p' "$bundle/Info.json")"
"$desktop" ctl --socket "$socket" apps >"$work/apps-1.json"
grep -q '"bundleID": "io.velmorra.tarnhollow"' "$work/apps-1.json" || fail "ctl apps doesn't list io.velmorra.tarnhollow (see $work/apps-1.json)"
grep -q "\"version\": \"$version\"" "$work/apps-1.json" || fail "ctl apps doesn't list the version $version"
grep -q "Tarnhollow runs from $bundle as pid $app_pid" "$work/run-1.log" || fail "run.sh didn't name the app's bundle and pid"
grep -q "Tarnhollow $version started" "$work/run-1.log" || fail "the log's start line has no version"
wmctrl -c "$viewer_title"
status=0
wait "$run" || status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with status $status after the viewer was closed"
grep -q "Tarnhollow quit" "$work/run-1.log" || fail "the app didn't quit with the viewer"

# Quitting the app closes the viewer.
(cd "$work/clone" && ./scripts/run.sh) >"$work/run-2.log" 2>&1 &
run=$!
started+=("$run")
wait_until 600 viewer_open || fail "the viewer didn't open again (see $work/run-2.log)"
# The app's desktop serves in desktop-<the app's pid>.
socket="$(ls -t "$home"/desktop-*/desktop.sock | head -n 1)"
app_pid="$(basename "$(dirname "$socket")")"
app_pid="${app_pid#desktop-}"
kill -TERM "$app_pid"
wait_until 30 not viewer_open || fail "the viewer stayed open after the app quit"
status=0
wait "$run" || status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with status $status after the app quit"
grep -q "Tarnhollow quit" "$work/run-2.log" || fail "the app didn't quit in order"
grep -q "Tarnhollow quit; its desktop ended with it." "$work/run-2.log" || fail "run.sh didn't tell that the app quit"
grep -q "viewer didn't open" "$work/run-2.log" && fail "run.sh took the app's quit for a viewer that didn't open"

# A killed app (outside a session, so nothing opens it again) leaves its
# desktop and the viewer; closing the viewer then ends the desktop.
(cd "$work/clone" && ./scripts/run.sh) >"$work/run-3.log" 2>&1 &
run=$!
started+=("$run")
wait_until 600 viewer_open || fail "the viewer didn't open a third time (see $work/run-3.log)"
socket="$(ls -t "$home"/desktop-*/desktop.sock | head -n 1)"
app_pid="$(basename "$(dirname "$socket")")"
app_pid="${app_pid#desktop-}"
wait_until 30 grep -q "menu-bar icon: visible true" "$work/run-3.log" || true
sleep 2  # run.sh has met the app on its desktop
kill -KILL "$app_pid"
sleep 2
viewer_open || fail "the viewer closed when the app was killed"
[ -S "$socket" ] || fail "the desktop ended when the app was killed"
wait_until 30 grep -q "Tarnhollow (pid $app_pid) ended without quitting" "$work/run-3.log" ||
  fail "run.sh didn't tell that the app ended"
# A copy that joins the desktop again (as the recovery watcher opens one after
# a crash during a session) is named with its pid.
TARNHOLLOW_DESKTOP="$socket" "$bundle/bin/tarnhollow" >"$work/copy.log" 2>&1 &
copy=$!
started+=("$copy")
wait_until 60 grep -q "Tarnhollow runs again on its desktop: pid $copy" "$work/run-3.log" ||
  fail "run.sh didn't name the pid of the copy that joined the desktop (see $work/run-3.log)"
wmctrl -c "$viewer_title"
status=0
wait "$run" || status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with status $status after the viewer was closed"
[ -S "$socket" ] && fail "the desktop stayed after the viewer was closed"
grep -q "Killed" "$work/run-3.log" && fail "the shell reported the killed app (see $work/run-3.log)"
wait "$copy" 2>/dev/null || true
echo "check-run-on-x: the viewer opened onto io.velmorra.tarnhollow $version, closing it quit the app, quitting the app closed it, and a killed app left its desktop until the viewer closed, with run.sh naming the copy that came back; picture: $picture"
