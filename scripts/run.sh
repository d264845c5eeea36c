#!/usr/bin/env bash
# Builds and runs Tarnhollow.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
exec ./build/release/Sources/TarnhollowApp/tarnhollow "$@"
