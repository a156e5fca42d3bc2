#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again: it installs only what is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config zlib1g-dev libpng-dev libjpeg-dev libgif-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          imagemagick libjpeg-turbo-progs pngcheck ffmpeg python3-yaswfp)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
