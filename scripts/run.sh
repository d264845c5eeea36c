#!/usr/bin/env bash
# Builds Tarnhollow and runs the app on its own simulated desktop (the starter
# desktop, or another with --scenario FILE; arguments go to the app). The app
# runs from its bundle, build/<preset>/Tarnhollow.app: Info.json (its
# identifier and version), bin/ (the app, the tools it starts and the
# launcher) and Resources/. While it builds, the build's own [n/N] step
# shows: on a terminal the build's status line, else a line a minute.
#
# With a display, the bundle's launcher (bin/tarnhollow-launch, what an
# installed `tarnhollow` runs too) starts the app and opens the live viewer
# onto its desktop. It prints the app's process id and the desktop's socket
# for `tarnhollow-desktop ctl`. The desktop outlives a crash of the app: the
# viewer stays and the launcher says the app ended; after a crash during a
# session the recovery watcher puts everything back and opens the app again
# on it, and the launcher prints the new copy's process id. Closing the
# viewer quits the app in order and ends its desktop; the viewer closes when
# the app quits. Ctrl-C does the same.
#
# Without one, a short day is walked through the desktop's input instead, as
# a newcomer on a home folder of their own: the tour, a one-minute session
# started from the start sheet, its summary. A picture of the desktop at each
# step goes into the folder it names (TARNHOLLOW_WALK_DIR, or a new one under
# build/walk/); it takes about two minutes and fails naming the step that
# did not happen.
#
# TARNHOLLOW_PRESET picks another build preset than `release`;
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs. --help says so, with the
# app's options once it is built, and builds and starts nothing.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="${TARNHOLLOW_PRESET:-release}"
app="$root/build/$preset/Tarnhollow.app/bin/tarnhollow"
usage() {
  echo "usage: scripts/run.sh [--scenario FILE]"
  echo "  Builds Tarnhollow (build/$preset) and runs it from its bundle on a simulated desktop of its own, with"
  echo "  a live window onto it; without a display it walks through a short day instead. Arguments go to the app."
  echo "  TARNHOLLOW_PRESET picks another preset; CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs."
  echo "  --version prints the version of the app this builds."
}
source "$root/scripts/words.sh"
# The app's own words, checked before anything is built.
for ((i = 1; i <= $#; i++)); do
  word="${!i}"
  case "$word" in
    --help | -h)
      usage
      if [ -x "$app" ]; then
        echo "The app's options:"
        exec "$app" --help
      fi
      exit 0
      ;;
    --version)
      [ -x "$app" ] && exec "$app" --version
      # Not built yet: the version the build gives it.
      sed -n 's/^project(Tarnhollow VERSION \([0-9.]*\).*/Tarnhollow \1/p' "$root/CMakeLists.txt"
      exit 0
      ;;
    --scenario)
      i=$((i + 1))
      [ "$i" -le $# ] && [ -n "${!i}" ] || refuse_words "--scenario needs a file"
      ;;
    -*) refuse_words "unknown option $word" ;;
    *) refuse_words "unexpected argument $word" ;;
  esac
done
cd "$root"
./scripts/install-deps.sh

# Off a terminal, one [n/N] line a minute and every other line (warnings,
# errors) as it comes.
build_progress() {
  local last=-60 line
  while IFS= read -r line; do
    if [[ "$line" =~ ^\[[0-9]+/[0-9]+\] ]]; then
      if ((SECONDS - last >= 60)); then
        echo "building: step ${BASH_REMATCH[0]}"
        last=$SECONDS
      fi
    else
      printf '%s\n' "$line"
    fi
  done
}
echo "Building Tarnhollow (a first build takes a while)…"
cmake --preset "$preset" >/dev/null
build=(cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  --target tarnhollow-bundle tarnhollow-engine-demo tarnhollow-walk)
if [ -t 1 ]; then
  "${build[@]}"
else
  "${build[@]}" | build_progress
fi
bundle="$root/build/$preset/Tarnhollow.app"
walk="$root/build/$preset/Tools/Walk/tarnhollow-walk"
cd "$here"  # a --scenario path is the caller's

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  folder="${TARNHOLLOW_WALK_DIR:-$root/build/walk/$(date -u +%Y%m%d-%H%M%S)}"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): Tarnhollow walks through a short day on a desktop of its own instead (the tour, a one-minute session, its summary)."
  echo "Pictures of each step go to $folder"
  exec "$walk" --out "$folder" --app "$bundle/bin/tarnhollow" --desktop-tool "$bundle/bin/tarnhollow-desktop" "$@"
fi
exec "$bundle/bin/tarnhollow-launch" "$@"
