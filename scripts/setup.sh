#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (building, running and
# packaging the program), and with --test also those only the tests,
# benchmarks and package checks need. Does nothing when they are all present;
# uses sudo only when not already root.
#
#   bash scripts/setup.sh          # build and run (make run, make package)
#   bash scripts/setup.sh --test   # also the test frameworks and tools (make test)
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev file
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libzip-dev zlib1g-dev libpng-dev
  libvorbis-dev libogg-dev unifont
  libdbus-1-dev   # the desktop portal's file dialogs
  libx11-dev      # the window's icon in every size the window manager uses
  espeak-ng       # speaks the guidance phrases into the compiled-in clips (build time only)
  festival festvox-us-slt-hts  # speaks the English guidance phrases, clearer (build time only)
)
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick
  lintian desktop-file-utils appstream
  zenity dbus     # the file-dialog end-to-end tests (zenity driven by xdotool, a private bus)
  weston          # the native Wayland window, end to end (weston at output scale 2)
  dbus-x11        # the silent-bus test: a run without a bus must not autolaunch one
  syncthing curl python3  # two computers sharing one data folder (tests/e2e/test_sync.sh, 127.0.0.1 only)
  pocketsphinx pocketsphinx-en-us  # a recogniser that measures how clearly the English phrases are heard
  stress-ng       # a busy machine beside the timing tests, by hand
)

PACKAGES=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" = "--test" ]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi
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
