#!/bin/sh
# Installs the font packages listed in packages.txt (as root), plus the
# training tools' own needs. Never run by the build, the tests or CI.
set -e
here=$(dirname "$0")
pkgs=$(grep -v '^#' "$here/packages.txt" | cut -f1 | grep .)
apt-get install -y --no-install-recommends python3-torchvision libopenblas0-pthread $pkgs
