#!/usr/bin/env bash
# Installs the Debian packages Vistrel needs to build, run and test.
# Idempotent: the package index is refreshed only when something is missing.
#   scripts/install-deps.sh          build, run and test
#   scripts/install-deps.sh --bench  also the tools the benchmarks compare against
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libpng-dev libjpeg-dev libgif-dev libwebp-dev libimagequant-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libcurl4-openssl-dev libzip-dev libsodium-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev g++-mingw-w64-x86-64
  fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n
  dpkg-dev desktop-file-utils appstream man-db groff-base
  ffmpeg imagemagick gifsicle
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(webp hyperfine time)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
