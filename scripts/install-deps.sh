#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need, and
# the further packages named as arguments (scripts/fuzz.sh names clang's).
# Idempotent: asks apt only for what is missing, and runs `apt-get update`
# only when something is.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/install-deps.sh [PACKAGE…]
  Installs the Debian packages the build, the tests and the tools need, and the
  PACKAGEs named, asking apt only for what is missing.
EOF
}
source "$(dirname "$0")/words.sh"
take_words any "$@"

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libicu-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libzip-dev libpugixml-dev libarchive-dev zip unzip gdb procps nodejs ccache lld
  libcairo2-dev libpixman-1-dev libpango1.0-dev libfontconfig-dev fonts-inter fonts-dejavu-core
  libsdl2-dev
  libsecret-1-dev gnome-keyring dbus-daemon
  xvfb openbox wmctrl x11-utils imagemagick
  desktop-file-utils faketime
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev libjpeg-dev
  libtiff-dev libwebp-dev libheif-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
