#!/usr/bin/env bash
# Installs what LAMPGRID needs on Debian 12, with apt-get. Does nothing when
# everything is there already.
#
#     scripts/install-deps.sh --run   what building and running the program need
#     scripts/install-deps.sh         that, and everything the tests, the
#                                     sanitizer and fuzzing builds and the
#                                     package test need
set -euo pipefail

# Building and running: the compiler, Qt, libgpiod (the board on GPIO
# lines), KissFFT, giflib, zstd and zlib, fontconfig, the pictures and font
# lampgrid-convert reads and draws with, a sound server for the editor to
# record from on a machine that has none, and `file`, which the package's
# library check (cpack) needs.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  qt6-serialport-dev libgpiod-dev
  libkissfft-dev
  libgif-dev qt6-image-formats-plugins fonts-dejavu-core libfontconfig-dev
  libzstd-dev zlib1g-dev
  pulseaudio pulseaudio-utils
  file
)

# Testing: GoogleTest and Google Benchmark, clang for fuzzing, sox for the
# capture tests' tones, the AVR toolchain and simavr for the bridge's
# firmware (avrdude to flash it, gpiod's tools for the GPIO port), OLA's olad
# as a receiver of the network outputs (with iproute2 for its network
# namespaces, curl to read it back and python3 to take its answer apart),
# and for the package: its tools, the checks of its desktop files and file
# types (xdg-mime, which asks File::MimeInfo), an X server to see the
# installed window on, and xdotool to press its keys and to draw in the real
# window for tests/platform/bench/drawing_refresh.py and
# frames_window_refresh.sh.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  sox imagemagick
  gcc-avr avr-libc simavr libsimavr-dev avrdude gpiod
  ola iproute2 curl python3
  xvfb xauth x11-utils libxcb1-dev
  dpkg-dev lintian appstream desktop-file-utils shared-mime-info libglib2.0-bin
  xdg-utils libfile-mimeinfo-perl xdotool
)

packages=("${run_packages[@]}")
case "${1:-}" in
  --run) ;;
  "") packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
