#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Does nothing
# when they are all present; uses sudo only when not already root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libzip-dev zlib1g-dev libpng-dev
  libvorbis-dev libogg-dev unifont
  libgtest-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick
)
# Optional extras for a target that needs them (make fuzz: clang, python3).
read -r -a EXTRA <<< "${VELUMO_EXTRA_PACKAGES:-}"
PACKAGES+=("${EXTRA[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
