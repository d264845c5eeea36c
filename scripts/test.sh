#!/usr/bin/env bash
# Builds with warnings as errors, runs the whole test suite, then runs the
# unit tests again under AddressSanitizer and UBSan.
#
# It uses the CI presets (build/ci-debug, build/ci-asan): the first builds
# without debug information (a failing test reports through GoogleTest), the
# second keeps line tables only, enough for the sanitizers' stack traces to
# name file and line, and builds only the unit tests and what they start.
# For a debugger, build the `debug` preset.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
phase() { echo "== $1: $(date -u +%H:%M:%S)"; }

phase "debug build"
cmake --preset ci-debug >/dev/null
cmake --build --preset ci-debug -j "$jobs"
phase "debug tests"
ctest --preset ci-debug -j "$jobs"

phase "sanitizer build"
cmake --preset ci-asan >/dev/null
cmake --build --preset ci-asan -j "$jobs"
phase "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset ci-asan -j "$jobs"
phase "done"
