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
#   CROWD_SIZES      app counts of the crowded desktops, besides the starter
#                    (default "60": Benchmarks/Scenarios/crowded.json; other
#                    counts are written by crowded.py, five windows an app;
#                    two or more counts give the cost of a further app)
#   APP_CORES        cores for the app and its desktop (as `taskset -c`
#                    takes them, "10-11"); DRIVER_CORES for the benchmark,
#                    which polls the desktop without pause. Neither by default.
# A quick try: REST_SECONDS=5 SESSION_SECONDS=5 SESSIONS=3 SHEETS=3 LAUNCHES=1 scripts/measure.sh
#
# The sheet and start figures are then measured again side by side on the
# starter desktop and the crowded ones, LAUNCHES launches each, with the
# ratio crowded ÷ starter.
#
# TARNHOLLOW_PRESET picks another build preset than `release`;
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs (default 3).
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/measure.sh
  Builds the release preset and measures the running app on a desktop of its own:
  processor time at rest and in sessions, resident memory, the sheet's and the
  start's latencies. REST_SECONDS, SESSION_SECONDS, SESSIONS, SHEETS, LAUNCHES,
  CROWD_SIZES, APP_CORES and DRIVER_CORES set the run (the script's header says how);
  TARNHOLLOW_PRESET picks another preset, CMAKE_BUILD_PARALLEL_LEVEL the build's jobs.
EOF
}
source "$(dirname "$0")/words.sh"
take_words 0 "$@"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
preset="${TARNHOLLOW_PRESET:-release}"
rest="${REST_SECONDS:-60}"
session="${SESSION_SECONDS:-60}"
sessions="${SESSIONS:-20}"
sheets="${SHEETS:-10}"
launches="${LAUNCHES:-3}"
crowd_sizes="${CROWD_SIZES:-60}"
app_cores=()
[[ -n "${APP_CORES:-}" ]] && app_cores=(--cores "$APP_CORES")
driver=()
[[ -n "${DRIVER_CORES:-}" ]] && driver=(taskset -c "$DRIVER_CORES")

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" \
  --target tarnhollow-bundle AppSpeedBenchmark >/dev/null
bench="$root/build/$preset/Benchmarks/AppSpeedBenchmark"

echo "== A newcomer: the tour ended, then rest, sheets, $sessions sessions, a session, rest"
"${driver[@]}" "$bench" "${app_cores[@]}" --fresh window "$rest" idle "$rest" sheet "$sheets" start "$sessions" session "$session" idle "$rest"

echo
echo "== The first sheet after launch, $launches launch(es) of a returning user"
firsts=()
for ((i = 0; i < launches; i++)); do
  line="$("${driver[@]}" "$bench" "${app_cores[@]}" sheet 1 | grep 'sheet showing, first')" || { echo "launch $((i + 1)): no sheet"; continue; }
  ms="$(awk '{for (i = 1; i <= NF; i++) if ($i == "median") print $(i + 1)}' <<<"$line")"
  echo "launch $((i + 1)): $ms ms"
  firsts+=("$ms")
done
if ((${#firsts[@]} > 0)); then
  printf '%s\n' "${firsts[@]}" | sort -n | awk '{v[NR] = $1} END {printf "first sheet after launch: median %.1f ms over %d launch(es) (aim <= 50 ms)\n", v[int((NR + 1) / 2)], NR}'
fi

echo
echo "== A session with a still backdrop"
"${driver[@]}" "$bench" "${app_cores[@]}" --backdrop intent session "$session"

echo
echo "== The sheet and the start on the starter desktop and on crowded ones, $launches launch(es) each"
# The median of a figure in a benchmark's output ("what" names its line).
median_of() { awk -v what="$1" 'index($0, what) {for (i = 1; i <= NF; i++) if ($i == "median") print $(i + 1)}'; }
# The middle of the numbers on standard input.
middle() { sort -n | awk '{v[NR] = $1} END {if (NR) printf "%.1f", v[int((NR + 1) / 2)]}'; }
desktop_figures() {  # LABEL SCENARIO-OR-EMPTY: "first later start" medians over the launches
  local label="$1" scenario=("${@:2}") firsts=() laters=() starts=() out
  for ((i = 0; i < launches; i++)); do
    out="$("${driver[@]}" "$bench" "${app_cores[@]}" "${scenario[@]}" sheet "$sheets" start "$sessions")" || {
      echo "$label, launch $((i + 1)): the benchmark failed" >&2
      continue
    }
    firsts+=("$(median_of 'sheet showing, first' <<<"$out")")
    laters+=("$(median_of 'sheet window showing' <<<"$out")")
    starts+=("$(median_of 'others hidden, displays covered' <<<"$out")")
  done
  echo "$(printf '%s\n' "${firsts[@]}" | middle) $(printf '%s\n' "${laters[@]}" | middle) $(printf '%s\n' "${starts[@]}" | middle)"
}
crowd_folder="$root/build/$preset/Benchmarks/Scenarios"
mkdir -p "$crowd_folder"
read -r s_first s_later s_start <<<"$(desktop_figures starter)"
printf '%-32s %12s %12s %12s\n' "desktop" "first sheet" "later sheet" "start"
printf '%-32s %9s ms %9s ms %9s ms\n' "starter (9 apps)" "$s_first" "$s_later" "$s_start"
sizes=() crowd_starts=() crowd_laters=()
for apps in $crowd_sizes; do
  file="$root/Benchmarks/Scenarios/crowded.json"
  if [[ "$apps" != 60 ]]; then
    file="$crowd_folder/crowded-$apps.json"
    python3 "$root/Benchmarks/Scenarios/crowded.py" "$apps" --pictures "$root/Sources/TarnhollowApp/Scenarios" >"$file"
  fi
  read -r c_first c_later c_start <<<"$(desktop_figures "crowded ($apps apps)" --scenario "$file")"
  printf '%-32s %9s ms %9s ms %9s ms\n' "crowded ($apps apps, $((5 * apps)) windows)" "$c_first" "$c_later" "$c_start"
  awk -v a="$s_first" -v b="$c_first" -v c="$s_later" -v d="$c_later" -v e="$s_start" -v f="$c_start" \
    'BEGIN {printf "%-32s %11.2fx %11.2fx %11.2fx\n", "  crowded / starter", b / a, d / c, f / e}'
  sizes+=("$apps") crowd_laters+=("$c_later") crowd_starts+=("$c_start")
done
if ((${#sizes[@]} > 1)); then
  # The least-squares slope over the crowded desktops: what a further app costs.
  for figure in later start; do
    if [[ $figure == later ]]; then values=("${crowd_laters[@]}"); else values=("${crowd_starts[@]}"); fi
    paste <(printf '%s\n' "${sizes[@]}") <(printf '%s\n' "${values[@]}") | awk -v what="$figure" '
      {n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2}
      END {printf "a further app: %.3f ms on the %s\n", (n * sxy - sx * sy) / (n * sxx - sx * sx), what == "later" ? "later sheet (aim < 0.5 ms)" : "start (aim <= 0.3 ms)"}'
  done
fi
