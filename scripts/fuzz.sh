#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the `fuzz` preset: clang 19, AddressSanitizer
# and UBSan) and runs each for SECONDS (default 60), starting from its seeds
# (Fuzz/<Harness>/seeds) and the corpus earlier runs grew
# (build/fuzz/corpus/<Harness>). Every crash, sanitizer report, leak, hang
# (over 10 s on one input) or run over 2 GB of memory is a finding: its input
# is kept in build/fuzz/findings/<Harness>/ and named at the end, with the
# executions each harness ran. Exits 1 when anything was found.
#
#   FUZZ_AT_ONCE   harnesses run side by side (default 1)
#   FUZZ_ONLY      the harnesses to run, by name ("RequestLine Pictures"); all when unset
#   FUZZ_JOBS      build jobs (default: the number of processors)
# A finding is run again, alone, with: build/fuzz/Fuzz/<Harness>Fuzzer FILE
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/fuzz.sh [SECONDS]
  Builds the libFuzzer harnesses (the fuzz preset, clang 19) and runs each for SECONDS
  (default 60); names the input of anything found (kept in build/fuzz/findings/) and
  exits 1 then. FUZZ_ONLY names the harnesses to run, FUZZ_AT_ONCE how many run side
  by side, FUZZ_JOBS the build's jobs.
EOF
}
source "$(dirname "$0")/words.sh"
take_words 1 "$@"
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "${0##*/}: SECONDS is a whole number, not \"$seconds\" (--help says more)" >&2; exit 2; }
at_once=${FUZZ_AT_ONCE:-1}
jobs=${FUZZ_JOBS:-$(nproc)}

# clang 19 and its runtimes (libFuzzer, the sanitizers) come from Debian.
./scripts/install-deps.sh clang-19 libclang-rt-19-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

build=build/fuzz
harnesses=()
for folder in Fuzz/*/; do
  name=$(basename "$folder")
  if [ -z "${FUZZ_ONLY:-}" ] || [[ " $FUZZ_ONLY " == *" $name "* ]]; then harnesses+=("$name"); fi
done

# A leak is a finding; an unsigned overflow that is meant (hashes) is not
# undefined and so not one.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  "$build/Fuzz/${name}Fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "Fuzz/$name/seeds" >"$log" 2>&1 || true
}

running=0
for name in "${harnesses[@]}"; do
  run "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf '%-20s %14s %8s  %s\n' harness executions seconds findings
for name in "${harnesses[@]}"; do
  log=$build/logs/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  inputs=$(find "$build/findings/$name" -type f | sort)
  printf '%-20s %14s %8s  %s\n' "$name" "${runs:-?}" "${took:-?}" "$(echo "$inputs" | grep -c . || true)"
  for input in $inputs; do
    found=1
    # The first line of the report says what happened.
    what=$(grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|terminate called' "$log" ||
      echo "see $log")
    echo "  $input: $what"
  done
done
exit "$found"
