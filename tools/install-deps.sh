#!/usr/bin/env bash
# Installs the build and test dependencies that are missing (Debian 12, as root).
set -euo pipefail
# Build: compiler, CMake, Ninja, zlib, GoogleTest, Google Benchmark, SDL2, Xlib,
# and the 68000 and Z80 assemblers of the board test set; clang with its
# runtime libraries (libFuzzer, sanitizers) for the fuzz targets.
# Independent references the tests check against: Info-ZIP, libpng and
# pngcheck, sox, python3; the virtual X screen, key presses and screenshots
# of the display tests: Xvfb, xdotool, ImageMagick; the window manager of the
# window tests and its tools: openbox, xprop, wmctrl.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libx11-dev binutils-m68k-linux-gnu z80asm zip unzip libpng-dev pngcheck sox python3
          xvfb xauth xdotool imagemagick openbox x11-utils wmctrl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
