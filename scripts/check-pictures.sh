#!/usr/bin/env bash
# Runs every picture check of a built tree, the tests that compare what they
# draw with docs/pictures/NAME.png (Tests/Support/Pictures/PictureCheck.h
# says how, and within what tolerance):
#
#   scripts/check-pictures.sh [BUILD-FOLDER]      (build/ci when not given)
#
# They are the interface's unit tests whose suite names end in "Pictures",
# the session backdrops' desktop, and the end-to-end tests below, which drive
# the whole app on a simulated desktop. A new test that checks a picture goes
# in one of these lists. The unit ones run straight from their programs; the
# end-to-end ones through CTest, each in a process of its own as the whole
# suite runs them, one that fails tried again up to twice (a press a loaded
# machine drew too late).
#
# scripts/test.sh runs them a second time under libfaketime, at an hour and
# in a zone far from the first run's: a picture that follows the machine's
# clock rather than the app's fails there. With TARNHOLLOW_REFRESH_PICTURES
# set each check writes what it drew over the committed picture instead
# (scripts/refresh-pictures.sh).
set -euo pipefail
usage() {
  echo "usage: scripts/check-pictures.sh [BUILD-FOLDER]"
  echo "  Runs every test of BUILD-FOLDER (build/ci when not given) that compares what it draws with"
  echo "  docs/pictures/: the interface's unit picture tests and the end-to-end ones."
}
source "$(dirname "$0")/words.sh"
take_words 1 "$@"
cd "$(dirname "$0")/.."
build="${1:-build/ci}"

# PROGRAM:GTEST-FILTER, relative to the build folder.
unit_tests=(
  "Tests/TarnhollowUI/TarnhollowUITests:*Pictures.*"
  "Tests/TarnhollowApp/TarnhollowAppTests:InterfaceBackdropsTest.EachDisplayShowsTheBackdropAndTheMessageSitsUnderTheTarget"
)
end_to_end_tests=(
  "Appearances/TranslucentCardsEndToEnd.*"
  "Families/BrowserInputEndToEnd.*/GoogleChrome"
  "LocationAlertEndToEnd.*"
  "SheetEndToEnd.TheTabPanelOfAWindowRowAndOfABrowserRowAndTheirPreviews"
  "SheetEndToEnd.TheHoverPreviewShowsTheLiveWindowWhenAllowed"
  "SheetEndToEnd.ThePermissionPromptFollowsTheDesktopsPermissionStore"
)

# A test name pattern of GoogleTest's (* for any run of characters) as a
# whole-name regular expression of CTest's.
as_regex() {
  local pattern
  pattern="$(printf '%s' "$1" | sed -e 's/[][\.^$+?(){}|]/\\&/g' -e 's/\*/.*/g')"
  printf '^%s( |$)' "$pattern"
}

status=0
for entry in "${unit_tests[@]}"; do
  program="$build/${entry%%:*}"
  filter="${entry#*:}"
  echo "== $program --gtest_filter=$filter"
  (cd "$(dirname "$program")" && "./$(basename "$program")" --gtest_filter="$filter" --gtest_brief=1) || status=1
done

regex=""
for pattern in "${end_to_end_tests[@]}"; do
  regex="${regex:+$regex|}$(as_regex "$pattern")"
done
echo "== the end-to-end picture tests of $build"
ctest --test-dir "$build" -L integration -R "$regex" -j "$(nproc)" --output-on-failure --timeout 300 \
  --repeat until-pass:3 || status=1
exit "$status"
