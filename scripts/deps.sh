#!/usr/bin/env bash
# Installs, with apt, whichever of the build, run and test packages are missing.
# Idempotent: does nothing (and asks for nothing) when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang
  qt6-base-dev qt6-svg-dev libgl-dev libqt6svg6
  libsqlite3-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-urw-base35
  pxlib-dev
)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xauth xdotool libdbd-xbase-perl fpc fp-units-db clang-format libwmf-bin emf2svg poppler-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
