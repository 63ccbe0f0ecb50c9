#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when it
# is missing: the compilers and build tools, GoogleTest, zlib and OpenSSL, and
# the outside references the tests compare against (gputils, gpsim, srecord,
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev zlib1g-dev libssl-dev gputils gpsim srecord gcc-avr python3 libgtk-3-dev xvfb xdotool binutils llvm gcc make x11-utils x11-apps tesseract-ocr tesseract-ocr-eng gcc-12-source xz-utils util-linux csmith libcsmith-dev simavr avr-libc binutils-avr cvise)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
