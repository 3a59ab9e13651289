#!/usr/bin/env bash
# Installs what building, playing and testing Tumbletot needs on Debian, and
# nothing that is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  openjdk-17-jdk-headless
  espeak-ng lame sox libsox-fmt-mp3 librsvg2-bin imagemagick python3-fonttools
  libespeak-ng-dev libmp3lame-dev librsvg2-dev
  festival festvox-us-slt-hts pocketsphinx pocketsphinx-en-us
  xvfb xauth fonts-dejavu-core libharfbuzz-bin
  dpkg-dev lintian desktop-file-utils appstream
  nodejs npm
)
# --web: what scripts/web.sh needs (emcc, Debian's source packages); --browser:
# what the browser tests need as well.
for group in "$@"; do
  case "$group" in
    --web) packages+=(emscripten dpkg-dev) ;;
    --browser) packages+=(emscripten dpkg-dev chromium) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine may have node and npm from elsewhere; then the Debian ones are not needed.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
