#!/usr/bin/env bash
# Draws the interface's pictures again and writes them into docs/pictures/,
# for when a change of how something looks is meant:
#
#   scripts/refresh-pictures.sh [PRESET]      (release when not given)
#
# The picture tests check what they draw against docs/pictures/NAME.png
# (Tests/Support/Pictures/PictureCheck.h says how, and within what
# tolerance). This builds PRESET and runs every one of them with
# TARNHOLLOW_REFRESH_PICTURES set: each check then writes the picture it drew
# over the committed one wherever a pixel differs, and a picture whose pixels
# are the same keeps its file. It ends by listing what changed under
# docs/pictures/ (look at each with an image viewer before committing).
#
# The picture tests are those scripts/check-pictures.sh runs.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/refresh-pictures.sh [PRESET]
  Builds PRESET (default release) and runs every picture test with
  TARNHOLLOW_REFRESH_PICTURES set: each picture drawn differently is written over
  its file in docs/pictures/, and what changed is listed at the end.
EOF
}
source "$(dirname "$0")/words.sh"
take_words 1 "$@"
cd "$(dirname "$0")/.."
preset="${1:-release}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

status=0
TARNHOLLOW_REFRESH_PICTURES=1 ./scripts/check-pictures.sh "build/$preset" || status=1

echo "== pictures changed under docs/pictures/:"
git status --short -- docs/pictures/
if [ "$status" -ne 0 ]; then
  echo "refresh-pictures: some picture tests failed for another reason (see above);" \
    "their pictures may not have been drawn" >&2
fi
exit "$status"
