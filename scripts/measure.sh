#!/usr/bin/env bash
# Measures the running app as a person meets it, on a release build: the app
# on a simulated desktop of its own (the starter desktop, two displays) with a
# fresh home folder, driven from outside its process by
# Benchmarks/AppSpeedBenchmark, a client on the desktop's socket that polls
# the window and app lists and reads /proc.
#
# It reports:
#   - processor time at rest (all threads, /proc/PID/stat): with the main
#     window open, with no window open, and after the sessions;
#   - processor time during a session, with the standard (glass) backdrop and
#     with a still one;
#   - resident memory at rest and after each of a row of sessions;
#   - the click on the menu-bar item → the sheet on screen (the first after
#     launch, over several launches, and later ones);
#   - the click on "Start focus" → every other app hidden and every display
#     covered, over the row of sessions.
# Latencies are medians (with p90 and max).
#
# The run's length is set by the environment:
#   REST_SECONDS     each rest figure (default 60)
#   SESSION_SECONDS  each session figure (default 60)
#   SESSIONS         sessions in a row (default 20)
#   SHEETS           sheet openings (default 10)
#   LAUNCHES         launches for the first sheet after launch (default 3)
# A quick try: REST_SECONDS=5 SESSION_SECONDS=5 SESSIONS=3 SHEETS=3 LAUNCHES=1 scripts/measure.sh
#
# TARNHOLLOW_PRESET picks another build preset than `release`;
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs (default 3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
preset="${TARNHOLLOW_PRESET:-release}"
rest="${REST_SECONDS:-60}"
session="${SESSION_SECONDS:-60}"
sessions="${SESSIONS:-20}"
sheets="${SHEETS:-10}"
launches="${LAUNCHES:-3}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" \
  --target tarnhollow tarnhollow-desktop AppSpeedBenchmark >/dev/null
bench="$root/build/$preset/Benchmarks/AppSpeedBenchmark"

echo "== A newcomer: the tour ended, then rest, sheets, $sessions sessions, a session, rest"
"$bench" --fresh window "$rest" idle "$rest" sheet "$sheets" start "$sessions" session "$session" idle "$rest"

echo
echo "== The first sheet after launch, $launches launch(es) of a returning user"
firsts=()
for ((i = 0; i < launches; i++)); do
  line="$("$bench" sheet 1 | grep 'sheet showing, first')" || { echo "launch $((i + 1)): no sheet"; continue; }
  ms="$(awk '{for (i = 1; i <= NF; i++) if ($i == "median") print $(i + 1)}' <<<"$line")"
  echo "launch $((i + 1)): $ms ms"
  firsts+=("$ms")
done
if ((${#firsts[@]} > 0)); then
  printf '%s\n' "${firsts[@]}" | sort -n | awk '{v[NR] = $1} END {printf "first sheet after launch: median %.1f ms over %d launch(es) (aim <= 50 ms)\n", v[int((NR + 1) / 2)], NR}'
fi

echo
echo "== A session with a still backdrop"
"$bench" --backdrop intent session "$session"
