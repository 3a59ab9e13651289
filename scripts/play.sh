#!/usr/bin/env bash
# Installs what is missing, builds the game and its content pack, and opens the
# game in a window. With no display it plays a short headless tour instead and
# writes a screenshot of each screen.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLETOT_BUILD:-$here/build}"

bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLETOT_CONTENT=ON >/dev/null
cmake --build "$build" --target tumbletot content_pack

player="$build/player/tumbletot"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$player" "$@"
fi

shots="${TUMBLETOT_TOUR_DIR:-$here/tour-screens}"
mkdir -p "$shots"
echo "No display found: playing a headless tour instead."
cd "$shots"
"$player" --headless --script "$here/tools/content/screens.txt" --trace "$shots/trace.jsonl" --data "$shots/data"
echo "Screenshots of each screen are in $shots"
