#!/usr/bin/env bash
# Builds Tumbletot for web browsers and writes a self-contained static site
# into build-web/site/ (index.html at its root).
#
#   bash scripts/web.sh                 install what is missing, build the site
#   bash scripts/web.sh --serve [PORT]  the same, then serve it on 127.0.0.1 (default port 8080)
#
# The SDL libraries are built once from Debian's sources into
# ${XDG_CACHE_HOME:-~/.cache}/tumbletot/web-deps (see web-deps.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUMBLETOT_BUILD:-$here/build}"
out="${TUMBLETOT_WEB_BUILD:-$here/build-web}"
jobs="${JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

serve=false
port=8080
while (($#)); do
    case "$1" in
        --serve)
            serve=true
            if [[ "${2:-}" =~ ^[0-9]+$ ]]; then port="$2"; shift; fi
            ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

bash "$here/scripts/setup.sh" --web

# The native build makes the content pack and, headless, says which files the
# first screens ask for.
cmake -S "$here" -B "$build" -G Ninja -DTUMBLETOT_CONTENT=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tumbletot content_pack

deps=$(bash "$here/scripts/web-deps.sh" "${XDG_CACHE_HOME:-$HOME/.cache}/tumbletot/web-deps")

if [[ ! -f "$out/cmake/build.ninja" ]]; then
    emcmake cmake -S "$here/web" -B "$out/cmake" -G Ninja -DTUMBLETOT_WEB_DEPS="$deps" >/dev/null
else
    cmake "$out/cmake" -DTUMBLETOT_WEB_DEPS="$deps" >/dev/null
fi
cmake --build "$out/cmake" -j "$jobs"

first="$out/first-screens"
rm -rf "$first"
mkdir -p "$first"
cat >"$first/script.txt" <<'EOF'
wait 0.5
dump splash.json
wait 3
dump home.json
key back
wait 0.5
dump welcome.json
EOF
(cd "$first" && "$build/player/tumbletot" --headless --content "$build/content" --data "$first/data" \
    --script script.txt --trace trace.jsonl 2>/dev/null)

icons="$out/icons"
mkdir -p "$icons"
# 32: the tab's icon, fetched while the program is; 192 and 512: the home screen.
for size in 32 192 512; do
    convert "$build/content/img/themes/BG.png" -gravity center -crop 768x768+0+0 +repage \
        -resize "${size}x${size}" \
        \( "$build/content/img/themes/playbtn.png" -resize "$((size * 3 / 5))x$((size * 3 / 5))" \) \
        -gravity center -composite "$icons/icon-$size.png"
done
node "$here/web/build-site.mjs" --page "$here/web/page" --program "$out/cmake" --pack "$build/content" \
    --first "$first" --icons "$icons" --texts "$here/content-src/lang" --out "$out/site.new"
rm -rf "$out/site"
mv "$out/site.new" "$out/site"
echo "web: the site is in $out/site"

if $serve; then
    echo "web: serving on http://127.0.0.1:$port/ (Ctrl-C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out/site"
fi
