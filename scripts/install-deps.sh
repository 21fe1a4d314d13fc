#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the demo and the tests need.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libvtk9-dev libinsighttoolkit5-dev libgsl-dev libalglib-dev libnewmat10-dev
  libgdcm-tools  # the DICOM tools that the image library's CMake files list; without them configure warns per tool
  libnifti2-dev zlib1g-dev libgtest-dev googletest
  libjpeg-dev  # the volume converter's tests write JPEG fixtures
  libvtk9-qt-dev qtbase5-dev qtbase5-dev-tools
  xvfb xauth xdotool libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core
  clang libclang-rt-14-dev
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

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "${missing[@]}"
