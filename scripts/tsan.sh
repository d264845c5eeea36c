#!/usr/bin/env bash
# Builds the `tsan` preset (build/tsan) and runs the unit and the integration
# tests under ThreadSanitizer, with the suppressions in cmake/tsan.supp. Not
# part of CI: the whole run takes long.
#
#   scripts/tsan.sh                 unit tests, then integration tests
#   scripts/tsan.sh CTEST-ARGS…     one ctest run with these arguments
#                                   (e.g. -L integration -R AppLaunch)
#
# BUILD_JOBS and TEST_JOBS set the parallelism (default: all cores).
#
# The sanitizer writes its reports to files instead of ending the process,
# and they are read at the end: the run fails on any report but one kind,
# a race ThreadSanitizer sees inside cairo's own objects (cairo, built
# without the sanitizer, hands freed contexts, clips and clip paths between
# threads through pools kept with atomic instructions it cannot see, and
# frees such an object on the thread it was handed to when its pool is
# full). Which call sites in the system's cairo such races name is not
# guessed: tarnhollow-tsan-cairo-pool draws on several threads sharing no
# cairo object and records the sites its reports name, and only races on
# blocks cairo owns, at exactly those sites, are let through
# (scripts/tsan-reports.awk).
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/tsan.sh [CTEST-ARGS…]
  Builds the tsan preset (build/tsan) and runs the unit, then the integration tests
  under ThreadSanitizer; with CTEST-ARGS, one ctest run with them (-L integration -R AppLaunch).
  CTEST-ARGS are ctest's choices of tests and of how they run: -R, -E, -L, -LE, -I, -j,
  --repeat, --timeout, --stop-on-failure, -V, -VV, --output-on-failure.
  Fails on any report but races inside cairo's own object pools.
  BUILD_JOBS and TEST_JOBS set the parallelism (default: all cores).
EOF
}
source "$(dirname "$0")/words.sh"
# The ctest options a run may take, and which of them take a value.
for ((i = 1; i <= $#; i++)); do
  word="${!i}"
  case "$word" in
    --help | -h) usage; exit 0 ;;
    -R | -E | -L | -LE | -I | -j | --tests-regex | --exclude-regex | --label-regex | --label-exclude | --parallel | \
      --repeat | --timeout)
      i=$((i + 1))
      [ "$i" -le $# ] || refuse_words "$word needs a value"
      ;;
    --stop-on-failure | -V | -VV | --verbose | --extra-verbose | --output-on-failure) ;;
    -*) refuse_words "unknown option $word" ;;
    *) refuse_words "unexpected argument $word" ;;
  esac
done
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build_jobs=${BUILD_JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$(nproc)}
reports=build/tsan/tsan-reports
phase() { echo "== $1: $(date -u +%H:%M:%S)"; }

phase "build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$build_jobs"

rm -rf "$reports"
mkdir -p "$reports/cairo-pool" "$reports/tests"
# Reports leave a process's exit status alone (exitcode=0), so a fatal
# signal must not turn into a report either: it ends the process by the
# signal, as it would without the sanitizer (the crash tests count on it).
options="second_deadlock_stack=1 report_thread_leaks=0 halt_on_error=0 exitcode=0"
options+=" handle_segv=0 handle_sigbus=0 handle_sigfpe=0"
options+=" suppressions=$PWD/cmake/tsan.supp"

phase "cairo's object pools"
# The sanitizer keeps one report per site pair and a race's earlier access
# is not always restored, so the sites are gathered over several runs.
for attempt in 1 2 3 4 5 6; do
  TSAN_OPTIONS="$options log_path=$PWD/$reports/cairo-pool/report" \
    build/tsan/Tools/TsanCairoPool/tarnhollow-tsan-cairo-pool
done
if ! compgen -G "$reports/cairo-pool/report.*" >/dev/null; then
  echo "tarnhollow-tsan-cairo-pool drew without a report: no cairo race is let through" >&2
  : >"$reports/cairo-pool.signature"
else
  awk -v mode=sites -f scripts/tsan-reports.awk "$reports"/cairo-pool/report.* | sort -u >"$reports/cairo-pool.signature"
  sed 's/^/  /' "$reports/cairo-pool.signature"
fi

export TSAN_OPTIONS="$options log_path=$PWD/$reports/tests/report"
status=0
if [ $# -gt 0 ]; then
  phase "tests: $*"
  ctest --test-dir build/tsan --output-on-failure --timeout 900 -j "$test_jobs" "$@" || status=1
else
  phase "unit tests"
  ctest --test-dir build/tsan --output-on-failure --timeout 600 -j "$test_jobs" -L unit || status=1
  # The end-to-end tests press through the desktop's timed input, and the
  # sanitizer slows the app several times over: a press can land before a
  # view has come up (a list of apps not yet shown, a panel not yet open).
  # As in CI, one that fails is run again, up to twice; ctest names it.
  phase "integration tests"
  ctest --test-dir build/tsan --output-on-failure --timeout 900 -j "$test_jobs" -L integration \
    --repeat until-pass:3 || status=1
fi

phase "reports"
if compgen -G "$reports/tests/report.*" >/dev/null; then
  awk -v mode=check -v signature="$reports/cairo-pool.signature" -f scripts/tsan-reports.awk \
    "$reports"/tests/report.* || status=1
else
  echo "ThreadSanitizer: no reports"
fi
phase "done"
exit "$status"
