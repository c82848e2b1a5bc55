#!/usr/bin/env bash
# Installs every Debian package Kernova needs to build, test and run.
# Idempotent: with --check it only reports (exit 1) whether something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache lld
  # Qt 6 and the QML modules the views import
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-image-formats-plugins
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-dialogs
  qml6-module-qt-labs-platform qml6-module-qttest
  # libraries
  libsqlite3-dev libsqlitecpp-dev nlohmann-json3-dev libfreetype-dev libpng-dev zlib1g-dev
  libharfbuzz-dev libfribidi-dev libfontconfig-dev libarchive-dev libbrotli-dev libwoff-dev
  # the foreground window of an X11 session
  libxcb1-dev
  # update package signatures (Ed25519 through OpenSSL EVP)
  libssl-dev
  # the desktop's idle time (X11 screen-saver extension)
  libx11-dev libxss-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth fontconfig libharfbuzz-bin
  # the font doctor's oracles: OpenType Sanitizer and fontTools' checksum check
  opentype-sanitizer python3-fonttools
  # fonts the specimen renderer tests and benchmark draw (colour emoji, an oblique face, Devanagari)
  fonts-noto-color-emoji fonts-dejavu-extra fonts-lohit-deva fonts-noto-cjk fonts-ebgaramond
  # fonts of many scripts, for the native samples of the catalogue cards and the shaping comparison
  fonts-noto-core fonts-noto-ui-core
  # more outline families the font matcher's tests and benchmark rank against each other
  fonts-liberation2 fonts-urw-base35
  # a font of bitmap strikes only, for the classification sample sheet
  fonts-terminus-otb
  # the print studio's PDF checks (page count, embedded fonts, text, rasters) and a family to print
  poppler-utils fonts-cantarell
  # the program tests on a display: pointer and keys (xdotool), and a folder even root may not write (chattr)
  xdotool e2fsprogs
  # the splash on a display with and without a compositing manager, and a window manager's
  # hold on the pointer
  xcompmgr openbox
  # the Debian font set the program is expected to handle: every card of these must draw without
  # missing-glyph boxes, and the classifier's acceptance families come from them
  fonts-stix fonts-noto-extra fonts-texgyre fonts-font-awesome fonts-roboto fonts-crosextra-carlito
  fonts-crosextra-caladea fonts-lato fonts-open-sans fonts-inter fonts-firacode fonts-comic-neue
  fonts-lobster fonts-blankenburg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "${1:-}" = "--check" ]; then
  echo "missing packages: ${missing[*]}" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Kernova needs these Debian packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
