#!/usr/bin/env bash
# Builds Tarnhollow and runs the engine demo: a focus session on the simulated
# desktop (the app's screens are not built yet). Arguments go to the demo:
# --minutes M, --seconds S, --die-after S, --dry-run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnhollow-engine-demo tarnhollow tarnhollow-desktop >/dev/null
exec ./build/release/Tools/EngineDemo/tarnhollow-engine-demo "$@"
