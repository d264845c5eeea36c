#!/usr/bin/env bash
# Builds Tarnhollow and runs the app on its own simulated desktop (the starter
# desktop, or another with --scenario FILE; arguments go to the app).
#
# With a display, the live viewer opens onto the app's desktop: closing the
# viewer quits the app, and the viewer closes when the app quits. Ctrl-C
# quits the app in order.
#
# Without one, a short day is walked through the desktop's input instead, as
# a newcomer on a home folder of their own: the tour, a one-minute session
# started from the start sheet, its summary. A picture of the desktop at each
# step goes into the folder it names (TARNHOLLOW_WALK_DIR, or a new one under
# build/walk/); it takes about two minutes and fails naming the step that
# did not happen.
#
# TARNHOLLOW_PRESET picks another build preset than `release`;
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh
preset="${TARNHOLLOW_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tarnhollow tarnhollow-desktop tarnhollow-engine-demo tarnhollow-walk >/dev/null
app="$root/build/$preset/Sources/TarnhollowApp/tarnhollow"
desktop="$root/build/$preset/Sources/DesktopSim/tarnhollow-desktop"
walk="$root/build/$preset/Tools/Walk/tarnhollow-walk"
cd "$here"  # a --scenario path is the caller's

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  folder="${TARNHOLLOW_WALK_DIR:-$root/build/walk/$(date -u +%Y%m%d-%H%M%S)}"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): Tarnhollow walks through a short day on a desktop of its own instead (the tour, a one-minute session, its summary)."
  echo "Pictures of each step go to $folder"
  exec "$walk" --out "$folder" --app "$app" --desktop-tool "$desktop" "$@"
fi

# The app's own desktop listens in its temporary folder: XDG_RUNTIME_DIR when
# that is an absolute path, else ~/.cache.
runtime="${XDG_RUNTIME_DIR:-}"
[[ "$runtime" == /* ]] || runtime="$HOME/.cache"

unset TARNHOLLOW_DESKTOP  # the app starts a desktop of its own
"$app" "$@" &
app_pid=$!
socket="$runtime/desktop-$app_pid/desktop.sock"
quit_app() { kill -TERM "$app_pid" 2>/dev/null || true; }
trap quit_app INT TERM HUP

app_status() {
  local status=0
  wait "$app_pid" || status=$?
  return "$status"
}

# The desktop serves once the app has started it. An app that leaves first
# found a copy already running and asked it to show its window.
until [ -S "$socket" ]; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    app_status || status=$?
    [ "$status" -eq 0 ] && echo "Tarnhollow already runs; it was asked to show its window."
    exit "$status"
  fi
  sleep 0.1
done

print_commands() {
  echo "Look at its desktop with:"
  printf '  %q ctl --socket %q screenshot FILE.png\n' "$desktop" "$socket"
  printf '  %q view --socket %q\n' "$desktop" "$socket"
}

# Mouse and keyboard pass through the viewer; Super is Command, Alt is Option.
"$desktop" view --socket "$socket" &
viewer_pid=$!
wait -n "$app_pid" "$viewer_pid" || true
if kill -0 "$app_pid" 2>/dev/null && ! kill -0 "$viewer_pid" 2>/dev/null; then
  viewer_status=0
  wait "$viewer_pid" || viewer_status=$?
  if [ "$viewer_status" -eq 0 ]; then
    quit_app  # the viewer was closed
  else
    echo "The live viewer didn't open; Tarnhollow keeps running without it (Ctrl-C quits it)."
    print_commands
  fi
fi
status=0
app_status || status=$?
# The viewer ends by itself once the app's desktop has gone; don't leave it.
kill "$viewer_pid" 2>/dev/null || true
wait "$viewer_pid" 2>/dev/null || true
exit "$status"
