#!/usr/bin/env bash
# Builds the drill and what it runs, then times how fast the desktop comes
# back after the app is killed. Extra arguments go to the drill
# (--apps N, --rounds R).
set -euo pipefail
cd "$(dirname "$0")/../.."
preset=${PRESET:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j8 --target recovery-drill tarnhollow tarnhollow-desktop >/dev/null
exec "build/$preset/Tools/RecoveryDrill/recovery-drill" drill "$@"
