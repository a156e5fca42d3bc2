#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again: it installs only what is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config zlib1g-dev libpng-dev libjpeg-dev libgif-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          imagemagick libjpeg-turbo-progs pngcheck ffmpeg python3-yaswfp)
# The SVG checks: xmllint, the SVG 1.1 DTD for its offline validation, rsvg-convert.
packages+=(libxml2-utils w3c-sgml-lib librsvg2-bin)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes (scripts/fuzz.sh).
packages+=(clang libclang-rt-14-dev python3)
# The timeline scripts are read back by acorn under Node.js.
packages+=(nodejs node-acorn)
# The desktop program: Qt 6 Widgets and WebEngine (its helper process too), a GL library and fonts for the
# offscreen and Xvfb platforms, Xvfb for screenshots, setpriv (util-linux) for the tests that run it as an
# unprivileged user.
packages+=(qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl1-mesa-dri fonts-dejavu-core
           xvfb xauth util-linux)
# The preview window's script viewer, and a monospaced face metric-compatible with Courier New.
packages+=(libqscintilla2-qt6-dev fonts-liberation)
# The installed program's desktop entry is checked with desktop-file-validate.
packages+=(desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# npm installs the movie player's files at build time; any Node.js with npm will do.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
