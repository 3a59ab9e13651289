#!/usr/bin/env bash
# Makes the Debian package from a build (`cmake --build BUILD --target package`)
# and checks it: lintian, the desktop entry, the AppStream metadata, the icons,
# its dependencies, and the unpacked program playing a headless script over the
# content it installed.
#
#   bash scripts/package.sh [BUILD-DIR]     # default build/, configured with the content pack
#
# Exit status 0 when every check passed. The package is BUILD-DIR/tumbletot_VERSION_ARCH.deb.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)" || exit 1
log="$build/package-logs"
mkdir -p "$log"

rm -f "$build"/tumbletot_*.deb
cmake --build "$build" --target package >"$log/package.log" 2>&1 || { tail -n 40 "$log/package.log"; exit 1; }
deb=$(ls "$build"/tumbletot_*.deb 2>/dev/null | head -n 1)
[[ -f "$deb" ]] || { echo "package: no tumbletot_*.deb was written"; cat "$log/package.log"; exit 1; }
echo "package: $deb, $(( $(stat -c %s "$deb") / 1024 )) KiB"

passed=0
failed=0
# check NAME COMMAND...: one check, its output shown only when it fails.
check() {
  local name="$1" out="$log/check-${1// /-}.log"
  shift
  if "$@" >"$out" 2>&1; then
    passed=$((passed + 1))
    echo "   ok: $name"
  else
    failed=$((failed + 1))
    echo "   FAILED: $name (log $out)"
    tail -n 30 "$out" | sed 's/^/      /'
  fi
}

root="$build/unpacked"
rm -rf "$root"
dpkg-deb -x "$deb" "$root" || { echo "package: dpkg-deb cannot unpack $deb"; exit 1; }
program="$root/usr/games/tumbletot"
content="$root/usr/share/tumbletot"

lintian_clean() {
  # Warnings fail too; the informational tags are listed for the record.
  lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges'
  return "${PIPESTATUS[0]}"
}

desktop_entry() {
  local entries=("$root"/usr/share/applications/*.desktop)
  [[ -f "${entries[0]}" ]] || { echo "no desktop entry"; return 1; }
  desktop-file-validate "${entries[@]}" || return 1
  # A validator hint is not a failure, so check what a menu needs by hand.
  grep -q '^Categories=.*\bGame;' "${entries[@]}" || { echo "not in the Games category"; return 1; }
  local exec icon
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${entries[0]}")
  icon=$(sed -n 's/^Icon=//p' "${entries[0]}")
  [[ -x "$root/usr/games/$exec" || -x "$root/usr/bin/$exec" ]] || { echo "Exec=$exec is not in the package"; return 1; }
  ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".* >/dev/null || { echo "no icon named $icon"; return 1; }
}

appstream_metadata() {
  local files=("$root"/usr/share/metainfo/*.metainfo.xml)
  [[ -f "${files[0]}" ]] || { echo "no metainfo"; return 1; }
  appstreamcli validate --no-net --strict "${files[@]}"
}

icons_sized() {
  # Every hicolor PNG is the size its folder names.
  local png size found=0
  for png in "$root"/usr/share/icons/hicolor/*x*/apps/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    [[ "$(identify -format '%wx%h' "$png")" == "$size" ]] || { echo "$png is not $size"; return 1; }
    found=$((found + 1))
  done
  [[ -f $(ls "$root"/usr/share/icons/hicolor/scalable/apps/*.svg 2>/dev/null | head -n 1) ]] ||
    { echo "no scalable icon"; return 1; }
  ((found >= 3)) || { echo "only $found PNG sizes"; return 1; }
}

runtime_dependencies() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  [[ -n "$depends" ]] || { echo "no dependencies listed (shlibdeps did not run)"; return 1; }
  # Runtime libraries only: no compiler, no headers, no Java.
  if tr ',' '\n' <<<"$depends" | grep -E -e '-dev\b' -e '\b(gcc|g\+\+|clang|cpp|cmake|openjdk|default-j|java)'; then
    echo "a build tool or development package among the dependencies"
    return 1
  fi
  if readelf -d "$program" | grep -E 'NEEDED.*libjvm|RPATH|RUNPATH'; then
    echo "the program links the Java VM or carries a library search path"
    return 1
  fi
}

content_complete() {
  # The content tool of this build names every file the game asks for.
  "$build/tools/content/tumbletot-content" check "$content"
}

finds_installed_content() {
  # From any folder, directly and through a link elsewhere, with no --content.
  local work="$build/run-help" line
  rm -rf "$work"
  mkdir -p "$work/bin"
  ln -s "$program" "$work/bin/tumbletot"
  for run in "$program" "$work/bin/tumbletot"; do
    line=$(cd "$work" && "$run" --help | grep -A1 '^  --content DIR' | tail -n 1)
    echo "$run: $line"
    [[ "$line" == *"(default $content)"* ]] || { echo "expected the default $content"; return 1; }
  done
}

plays_installed_content() {
  # The screens of the README's tour, headless, over the unpacked pack only.
  local work="$build/run-tour" scene missing=()
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && "$program" --headless --script "$here/tools/content/screens.txt" \
    --trace "$work/trace.jsonl" --data "$work/data") >"$work/out.log" 2>&1
  local status=$?
  cat "$work/out.log"
  ((status == 0)) || { echo "exit $status"; return 1; }
  # A first run has no stored settings; any other warning is a file it missed.
  if grep 'warning:' "$work/out.log" | grep -v 'no stored settings'; then
    echo "the installed program warned about its content"
    return 1
  fi
  for scene in SplashScene HomeLayer GameSceen1 GameAutoplay1 GameQuiz1 WelcomeSceen; do
    grep -q "\"ev\":\"scene\",\"name\":\"$scene\"" "$work/trace.jsonl" || missing+=("$scene")
  done
  ((${#missing[@]} == 0)) || { echo "scenes never reached: ${missing[*]}"; return 1; }
  # The home menu was drawn from the pack: a full picture, not an empty screen.
  local colours
  colours=$(identify -format '%k' "$work/home.png")
  echo "home.png: $colours colours"
  ((colours > 1000)) || { echo "home.png looks empty"; return 1; }
}

check "lintian: no errors or warnings" lintian_clean
check "desktop entry valid, in Games, its program and icon packaged" desktop_entry
check "AppStream metadata valid" appstream_metadata
check "hicolor icons at their sizes" icons_sized
check "runtime libraries only" runtime_dependencies
check "the packaged content pack is complete" content_complete
check "the unpacked program finds its content by itself" finds_installed_content
check "the unpacked program plays a headless script over its content" plays_installed_content

echo "package checks: $passed passed, $failed failed"
((failed == 0))
