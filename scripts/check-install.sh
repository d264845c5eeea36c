#!/usr/bin/env bash
# Checks that a built tree installs as a person would install it and that
# the installed bundle runs from where it was put:
#
#   scripts/check-install.sh BUILD-FOLDER [PREFIX]
#
# `cmake --install BUILD-FOLDER --prefix PREFIX` (a new temporary folder when
# PREFIX is not given, removed afterwards) must give PREFIX/lib/tarnhollow/
# Tarnhollow.app with its information, executables and resources, the
# commands PREFIX/bin/tarnhollow and tarnhollow-desktop, the desktop entry
# (which desktop-file-validate, Debian's own check, must pass without a
# remark) and the icon; the bundle must carry the build's seal and the files
# it vouches for byte for byte, so that it is the same app. Then the
# installed command is run without a display, on a desktop of its own from a
# scenario of the installed bundle, with a home folder of its own: it must
# name the app's pid and desktop, and the desktop must list the app as
# io.velmorra.tarnhollow with the bundle's version before it is asked to
# quit.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/check-install.sh BUILD-FOLDER [PREFIX]
  Installs BUILD-FOLDER with cmake --install into PREFIX (default: a new temporary
  folder, removed afterwards), checks the desktop entry, the icon and the seal, and
  runs the installed app without a display on a desktop of its own.
EOF
}
source "$(dirname "$0")/words.sh"
take_words 2 "$@"
build="$(realpath "${1:?usage: check-install.sh BUILD-FOLDER [PREFIX]}")"
work="$(mktemp -d)"
prefix="${2:-$work/prefix}"
mkdir -p "$prefix"
prefix="$(realpath "$prefix")"
launcher_pid=""
cleanup() {
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed (see above)"
bundle="$prefix/lib/tarnhollow/Tarnhollow.app"
for file in Info.json CodeSignature.json bin/tarnhollow bin/tarnhollow-desktop bin/tarnhollow-launch bin/osascript \
  Resources/Scenarios/starter.json Resources/AppIcon.png Resources/Tarnhollow_TarnhollowUI.bundle; do
  [ -e "$bundle/$file" ] || fail "the installed bundle has no $file"
done
[ -x "$prefix/bin/tarnhollow" ] || fail "no $prefix/bin/tarnhollow"
[ "$(readlink -f "$prefix/bin/tarnhollow")" = "$bundle/bin/tarnhollow-launch" ] || fail "bin/tarnhollow isn't the bundle's launcher"
entry="$prefix/share/applications/io.velmorra.tarnhollow.desktop"
grep -qx "Exec=\"$prefix/bin/tarnhollow\"" "$entry" || fail "the desktop entry doesn't start $prefix/bin/tarnhollow"
command -v desktop-file-validate >/dev/null ||
  fail "needs desktop-file-validate (desktop-file-utils; scripts/install-deps.sh installs it)"
remarks="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate refuses the desktop entry: $remarks"
[ -z "$remarks" ] || fail "desktop-file-validate has remarks on the desktop entry: $remarks"
[ -s "$prefix/share/icons/hicolor/512x512/apps/io.velmorra.tarnhollow.png" ] || fail "no icon in the hicolor theme"
for file in CodeSignature.json Info.json bin/tarnhollow; do
  cmp -s "$build/Tarnhollow.app/$file" "$bundle/$file" || fail "the installed $file differs from the build's: the seal doesn't hold"
done
version="$(sed -n 's/.*"CFBundleShortVersionString" *: *"\([^"]*\)".*/\1/p' "$bundle/Info.json")"
[ -n "$version" ] || fail "the bundle's Info.json names no version"

# The installed launcher without a display: the app on a desktop of its own,
# whose socket (named after the app's pid) it names once the app has started it.
home="$work/home"
mkdir -m 700 "$home"
env -C "$work" -u DISPLAY -u WAYLAND_DISPLAY -u TARNHOLLOW_DESKTOP HOME="$home" XDG_RUNTIME_DIR="$home" \
  "$prefix/bin/tarnhollow" --scenario "$bundle/Resources/Scenarios/starter.json" >"$work/app.log" 2>&1 &
launcher_pid=$!  # env and the launcher are one process
pid_and_socket='.* as pid \([0-9]*\), without a viewer (no display); its desktop listens on \(.*\)\.$'
socket=""
for _ in $(seq 300); do
  named="$(sed -n "s|$pid_and_socket|\1 \2|p" "$work/app.log")"
  [ -n "$named" ] && break
  sleep 0.1
done
[ -n "$named" ] || { cat "$work/app.log" >&2; fail "the installed launcher named no pid and socket of the app"; }
socket="${named#* }"
[ "$socket" = "$home/desktop-${named%% *}/desktop.sock" ] || fail "the launcher named $socket as the app's desktop"
[ -S "$socket" ] || { cat "$work/app.log" >&2; fail "the installed app's desktop isn't there"; }
listed=""
for _ in $(seq 100); do
  listed="$("$prefix/bin/tarnhollow-desktop" ctl --socket "$socket" apps)"
  grep -q '"bundleID": "io.velmorra.tarnhollow"' <<<"$listed" && break
  sleep 0.1
done
grep -q '"bundleID": "io.velmorra.tarnhollow"' <<<"$listed" || fail "the desktop doesn't list the app as io.velmorra.tarnhollow"
grep -q "\"version\": \"$version\"" <<<"$listed" || fail "the desktop doesn't list the app's version $version"
grep -q "\"bundlePath\": \"$bundle\"" <<<"$listed" || fail "the app doesn't run from the installed bundle"
"$prefix/bin/tarnhollow-desktop" ctl --socket "$socket" end
status=0
wait "$launcher_pid" || status=$?
launcher_pid=""
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "the installed command ended with status $status"; }
grep -q "Tarnhollow $version started" "$work/app.log" || fail "the app's log has no start line with its version"
echo "check-install: installed under $prefix, the bundle ran from there as io.velmorra.tarnhollow $version"
