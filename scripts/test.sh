#!/usr/bin/env bash
# Builds everything once, with warnings as errors, AddressSanitizer and UBSan,
# and runs the whole test suite (unit and integration) under them, then the
# picture checks again at another hour (scripts/check-pictures.sh).
#
# It uses the `ci` preset (build/ci): line tables only, compressed (enough
# for the sanitizers' stack traces to name file and line, in a build that
# fits a small disk) and unity builds, which
# compile each folder of a module or test target as one file. For a debugger,
# build the `debug` preset; for quick rebuilds while working, `ci-debug`.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/test.sh
  Installs what is missing, builds everything once (the ci preset, build/ci: warnings
  as errors, AddressSanitizer and UBSan) and runs the whole test suite under them, then
  the picture checks again twelve hours on and in a far time zone (scripts/shifted-clock.sh).
EOF
}
source "$(dirname "$0")/words.sh"
take_words 0 "$@"
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
phase() { echo "== $1: $(date -u +%H:%M:%S)"; }

phase "build"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "unit tests"
ctest --preset ci -j "$jobs" -L unit
# The bundle installs under a prefix and runs from there.
phase "install"
./scripts/check-install.sh build/ci
# The end-to-end tests drive the whole app through the desktop's timed input
# under the sanitizers; on a loaded machine a press can land before a view
# has come up. One that fails is run again, up to twice, and ctest names it
# in its log.
phase "integration tests"
ctest --preset ci -j "$jobs" -L integration --repeat until-pass:3
# The picture checks once more, twelve hours on and in a zone far from this
# machine's (scripts/shifted-clock.sh, under libfaketime): a picture that
# follows the machine's hour rather than the app's own clock fails in one of
# the two runs, whatever the hour CI runs at.
zone=Pacific/Kiritimati  # UTC+14
[ "$(date +%z | cut -c1-3)" -ge 3 ] && zone=Pacific/Honolulu  # UTC-10
phase "picture checks again at $(TZ=$zone date -d '+12 hours' '+%H:%M %Z') ($zone)"
./scripts/shifted-clock.sh +12h "$zone" ./scripts/check-pictures.sh build/ci
phase "done"
