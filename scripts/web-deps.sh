#!/usr/bin/env bash
# Builds SDL2, SDL2_image (stb), SDL2_ttf with FreeType and HarfBuzz,
# SDL2_mixer (dr_mp3, WAV), libpng and zlib for WebAssembly with emcc, from
# Debian's source packages, into a folder outside the clone:
#
#   web-deps.sh PREFIX-PARENT    -> prints the prefix it made (or found)
#
# The prefix is named by a hash of this script, the compiler's version and the
# source packages' versions, so a rebuild with nothing changed does no work.
# Sources come through a private apt sources list; the system's lists and
# cache are never touched. Emscripten's own ports are never used: they download.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache_root="${1:?usage: web-deps.sh CACHE-FOLDER}"
jobs="${JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

source_packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype harfbuzz libpng1.6 zlib)
src_root="$cache_root/sources"
mkdir -p "$src_root"

# --- Sources ---------------------------------------------------------------------

have_all_sources() {
    local p
    for p in "${source_packages[@]}"; do
        compgen -G "$src_root/downloads/${p}_*.dsc" >/dev/null || return 1
    done
}

fetch_sources() {
    local apt_dir="$src_root/apt"
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_root/downloads"
    # deb-src twins of the system's Debian entries (its mirror, its suites).
    {
        local f
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ -f "$f" ]] || continue
            grep -q 'debian' "$f" || continue
            sed -e 's/^Types:.*/Types: deb-src/' "$f"
            echo
        done
        if [[ -f /etc/apt/sources.list ]]; then
            grep -E '^deb ' /etc/apt/sources.list | grep debian | sed 's/^deb /deb-src /' >"$apt_dir/parts/system.list" || true
        fi
    } >"$apt_dir/parts/system.sources"
    [[ -s "$apt_dir/parts/system.sources" ]] || rm -f "$apt_dir/parts/system.sources"
    if ! compgen -G "$apt_dir/parts/*" >/dev/null; then
        echo "web-deps: no Debian entry in the system's apt sources to take deb-src lines from" >&2
        return 1
    fi
    local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" update -q >"$apt_dir/update.log" 2>&1 || true
    local p
    for p in "${source_packages[@]}"; do
        compgen -G "$src_root/downloads/${p}_*.dsc" >/dev/null && continue
        # A security mirror may lack what its index lists: fall back to the release itself.
        (cd "$src_root/downloads" && { apt-get "${opts[@]}" source --download-only -q "$p" >/dev/null 2>&1 ||
            { rm -f "${p}"_*; apt-get "${opts[@]}" source --download-only -q "$p/$(. /etc/os-release; echo "$VERSION_CODENAME")" >/dev/null; }; }) ||
            { echo "web-deps: cannot download the source package $p" >&2; return 1; }
    done
}

if ! have_all_sources; then
    command -v dpkg-source >/dev/null || { echo "web-deps: dpkg-dev is missing" >&2; exit 1; }
    fetch_sources
fi

versions=""
for p in "${source_packages[@]}"; do
    dsc=$(ls "$src_root/downloads/${p}"_*.dsc | sort | tail -1)
    versions+="$(basename "$dsc")"$'\n'
done
key=$( { cat "${BASH_SOURCE[0]}"; emcc --version | sed -n 1p; echo "$versions"; } | sha256sum | cut -c1-16)
prefix="$cache_root/$key"
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

# --- Build -----------------------------------------------------------------------

work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include/SDL2" "$prefix/lib"
echo "web-deps: building the libraries into $prefix" >&2

unpack() {  # unpack PACKAGE -> prints the source folder
    local p="$1" dsc
    dsc=$(ls "$src_root/downloads/${p}"_*.dsc | sort | tail -1)
    (cd "$work" && dpkg-source --no-check -x "$dsc" "$p" >/dev/null 2>&1)
    echo "$work/$p"
}

# compile_lib NAME "FLAGS" FILE... : every file compiled in parallel, one archive.
compile_lib() {
    local name="$1" flags="$2"
    shift 2
    local objdir="$work/obj/$name"
    mkdir -p "$objdir"
    printf '%s\n' "$@" | awk -v d="$objdir" '{ o=$0; gsub("/", "_", o); print $0 "\t" d "/" o ".o" }' |
        xargs -P "$jobs" -L 1 -d '\n' bash -c '
            IFS=$'"'"'\t'"'"' read -r src obj <<<"$0"
            case "$src" in *.cc|*.cpp) cc=em++ ;; *) cc=emcc ;; esac
            $cc '"$flags"' -c "$src" -o "$obj" 2>>"'"$work"'/'"$name"'.log" || { echo "web-deps: $src failed (see '"$work"'/'"$name"'.log)" >&2; exit 255; }'
    emar rcs "$prefix/lib/lib$name.a" "$objdir"/*.o
}

# Size before speed, and bitcode, so the program's link-time optimisation drops
# what the game never calls.
common="-Oz -flto -fno-exceptions"

zlib=$(unpack zlib)
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
compile_lib z "$common -DHAVE_UNISTD_H -DHAVE_STDARG_H" \
    "$zlib"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c

png=$(unpack libpng1.6)
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"
compile_lib png "$common -I$prefix/include -DPNG_ARM_NEON_OPT=0" \
    "$png"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c

sdl=$(unpack libsdl2)
cp "$sdl"/include/*.h "$prefix/include/SDL2/"
sdl_files=()
for d in . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
         filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm \
         loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten \
         render render/opengles2 render/software sensor sensor/dummy stdlib thread thread/generic \
         timer timer/unix video video/emscripten video/yuv2rgb; do
    for f in "$sdl/src/$d"/*.c; do sdl_files+=("$f"); done
done
compile_lib SDL2 "$common -I$sdl/include -I$sdl/src" "${sdl_files[@]}"

ft=$(unpack freetype)
cp -r "$ft/include/ft2build.h" "$ft/include/freetype" "$prefix/include/"
ft_files=()
for f in autofit/autofit base/ftbase base/ftbbox base/ftbdf base/ftbitmap base/ftcid base/ftdebug \
         base/ftfstype base/ftgasp base/ftglyph base/ftgxval base/ftinit base/ftmm base/ftotval \
         base/ftpatent base/ftpfr base/ftstroke base/ftsynth base/ftsystem base/fttype1 base/ftwinfnt \
         bdf/bdf cache/ftcache cff/cff cid/type1cid gzip/ftgzip lzw/ftlzw pcf/pcf pfr/pfr psaux/psaux \
         pshinter/pshinter psnames/psnames raster/raster sdf/sdf sfnt/sfnt smooth/smooth svg/svg \
         truetype/truetype type1/type1 type42/type42 winfonts/winfnt; do
    ft_files+=("$ft/src/$f.c")
done
compile_lib freetype "$common -DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB -I$ft/include -I$prefix/include" "${ft_files[@]}"

hb=$(unpack harfbuzz)
cp "$hb"/src/hb*.h "$prefix/include/" 2>/dev/null || true
mkdir -p "$prefix/include/harfbuzz" && cp "$hb"/src/hb*.h "$prefix/include/harfbuzz/"
compile_lib harfbuzz "$common -fno-rtti -DHAVE_FREETYPE=1 -DHB_NO_MT -I$prefix/include" "$hb/src/harfbuzz.cc"

ttf=$(unpack libsdl2-ttf)
cp "$ttf/SDL_ttf.h" "$prefix/include/SDL2/"
compile_lib SDL2_ttf "$common -DTTF_USE_HARFBUZZ=1 -I$prefix/include -I$prefix/include/SDL2 -I$prefix/include/harfbuzz" "$ttf/SDL_ttf.c"

img=$(unpack libsdl2-image)
cp "$img/SDL_image.h" "$prefix/include/SDL2/"
compile_lib SDL2_image "$common -DLOAD_PNG -DLOAD_JPG -DLOAD_BMP -DUSE_STBIMAGE -DSDL_IMAGE_SAVE_PNG=0 -DSDL_IMAGE_SAVE_JPG=0 -I$prefix/include/SDL2" \
    "$img"/IMG.c "$img"/IMG_{bmp,gif,jpg,lbm,pcx,png,pnm,qoi,stb,svg,tga,tif,webp,xcf,xpm,xv,xxx,avif,jxl}.c

mix=$(unpack libsdl2-mixer)
cp "$mix/include/SDL_mixer.h" "$prefix/include/SDL2/"
compile_lib SDL2_mixer "$common -DMUSIC_WAV -DMUSIC_MP3_DRMP3 -I$prefix/include/SDL2 -I$mix/include -I$mix/src -I$mix/src/codecs" \
    "$mix"/src/{mixer,music,utils,effect_position,effect_stereoreverse,effects_internal}.c \
    "$mix"/src/codecs/{music_wav,music_drmp3,mp3utils,load_aiff,load_voc}.c

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
