#!/usr/bin/env bash
# Builds Tarnhollow and runs the app on its own simulated desktop (the starter
# desktop, or another with --scenario FILE; arguments go to the app).
#
# With a display, the live viewer opens onto the app's desktop, and the run
# command prints the desktop's socket for `tarnhollow-desktop ctl`. The
# desktop outlives a crash of the app: the viewer stays, and after a crash
# during a session the recovery watcher puts everything back and opens the
# app again on it. Closing the viewer quits the app in order and ends its
# desktop; the viewer closes when the app quits. Ctrl-C does the same.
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
app="$root/build/$preset/Tarnhollow.app/bin/tarnhollow"
desktop="$root/build/$preset/Tarnhollow.app/bin/tarnhollow-desktop"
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

# The app on the desktop, the first copy or one the recovery watcher opened
# again after a crash, is asked to quit in order; its desktop ends after it.
end_desktop() {
  [ -S "$socket" ] && "$desktop" ctl --socket "$socket" end 2>/dev/null || true
}
ending=0
on_signal() {
  ending=1
  end_desktop
}
trap on_signal INT TERM HUP

# The desktop removes its socket as it ends; it gives its apps 30 seconds.
wait_for_desktop_end() {
  local turns=0
  while [ -S "$socket" ] && [ "$turns" -lt 400 ]; do
    sleep 0.1
    turns=$((turns + 1))
  done
}

# The desktop serves once the app has started it. An app that leaves first
# found a copy already running and asked it to show its window.
until [ -S "$socket" ]; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] && [ "$ending" -eq 0 ] && echo "Tarnhollow already runs; it was asked to show its window."
    exit "$status"
  fi
  sleep 0.1
done

print_commands() {
  printf '  %q ctl --socket %q VERB …   (ctl help lists the verbs)\n' "$desktop" "$socket"
  printf '  %q view --socket %q\n' "$desktop" "$socket"
}

# Mouse and keyboard pass through the viewer; Super is Command, Alt is Option.
echo "Tarnhollow's desktop listens on $socket; beside the viewer, drive it with:"
print_commands
"$desktop" view --socket "$socket" &
viewer_pid=$!
viewer_status=0
while :; do
  viewer_status=0
  wait "$viewer_pid" || viewer_status=$?
  kill -0 "$viewer_pid" 2>/dev/null || break  # else a signal cut the wait short
done

if [ "$ending" -eq 1 ]; then
  wait_for_desktop_end
elif [ ! -S "$socket" ]; then
  echo "Tarnhollow quit; its desktop ended with it."
elif [ "$viewer_status" -eq 0 ]; then
  end_desktop  # the viewer was closed
  wait_for_desktop_end
else
  echo "The live viewer didn't open; Tarnhollow keeps running without it (Ctrl-C quits it)."
  echo "Look at its desktop with:"
  print_commands
  while [ -S "$socket" ]; do sleep 0.2; done
fi
# The first copy is reaped here when it has ended; a copy opened again after
# a crash is not this command's child.
if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid" 2>/dev/null || true; fi
exit 0
