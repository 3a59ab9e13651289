#!/usr/bin/env bash
# The test command. Installs what is missing, then runs the stages of the table
# at the end of this file, in its order: the normal build with the content pack
# (build/) and its tests, the checks of the pack, the web build and its tests,
# the Debian package, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), random play (tumbletot-monkey) under
# the sanitizers, over damaged content and through the real mixer, and the fuzz
# targets (clang, build-fuzz/). `--list` names every stage; `--only NAME` runs
# that stage alone (repeatable; what it needs must have been built before).
# A stage runs when the stages it needs passed; every other stage runs even when
# an earlier one failed. The last line sums them up and the exit status is
# non-zero on any failure.
#
# Knobs (environment): TUMBLETOT_MONKEY_SECONDS (virtual seconds per monkey run,
# default 3600), TUMBLETOT_MONKEY_SEEDS (default "1 2"), TUMBLETOT_FUZZ_SECONDS
# (per target, default 10), JOBS (default: the number of cores).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
monkey_seconds="${TUMBLETOT_MONKEY_SECONDS:-3600}"
monkey_seeds="${TUMBLETOT_MONKEY_SEEDS:-1 2}"
fuzz_seconds="${TUMBLETOT_FUZZ_SECONDS:-10}"
fuzz_targets=(script settings json_read json_write image_font sound)

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
sanitizer_env=(
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0"
)

# Compiles are cached by their inputs (ccache, in ~/.cache/ccache), so a later
# run over the same sources compiles little. Asked at each configure: setup
# installs ccache after this script has started.
# Paths are taken relative to the clone, so a new clone elsewhere hits too.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
compiler_cache() {
  command -v ccache >/dev/null && echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  return 0
}

started=$(date +%s)
passed=()
failed=()
logs="$here/build-logs"
mkdir -p "$logs"

# stage NAME COMMAND...: runs a stage, keeps its time and result.
stage() {
  local name="$1"
  shift
  local t0=$(date +%s)
  echo
  echo "== $name"
  if "$@"; then
    passed+=("$name ($(( $(date +%s) - t0 )) s)")
    return 0
  fi
  failed+=("$name ($(( $(date +%s) - t0 )) s)")
  echo "== $name: FAILED"
  return 1
}

setup() { bash "$here/scripts/setup.sh"; }

build_normal() {
  cmake -S "$here" -B "$here/build" -G Ninja -DTUMBLETOT_CONTENT=ON $(compiler_cache) >"$logs/configure-build.log" 2>&1 ||
    { cat "$logs/configure-build.log"; return 1; }
  cmake --build "$here/build" -j "$jobs"
}

test_normal() { (cd "$here/build" && ctest --output-on-failure -j "$jobs"); }

voice_check() { bash "$here/scripts/voice-check.sh" "$here/build/content"; }

package_check() { bash "$here/scripts/package.sh" "$here/build"; }

build_asan() {
  cmake --preset asan -S "$here" -B "$here/build-asan" $(compiler_cache) >"$logs/configure-asan.log" 2>&1 ||
    { cat "$logs/configure-asan.log"; return 1; }
  cmake --build "$here/build-asan" -j "$jobs"
}

test_asan() { (cd "$here/build-asan" && env "${sanitizer_env[@]}" ctest --output-on-failure -j "$jobs"); }

# A copy of the pack with every picture cut to half its length, every sound
# replaced by garbage and the fonts gone.
make_damaged_content() {
  local from="$1" to="$2"
  rm -rf "$to"
  cp -r "$from" "$to"
  find "$to" -type f \( -iname '*.ttf' -o -iname '*.otf' \) -delete
  find "$to" -type f \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.jpeg' \) -print0 |
    while IFS= read -r -d '' file; do
      truncate -s $(( $(stat -c %s "$file") / 2 )) "$file"
    done
  find "$to" -type f \( -iname '*.mp3' -o -iname '*.wav' -o -iname '*.ogg' \) -print0 |
    while IFS= read -r -d '' file; do
      head -c $(( $(stat -c %s "$file") / 2 + 64 )) /dev/urandom >"$file"
    done
}

# monkey_run LOGNAME ENVIRONMENT-OR-NONE BUILD ARGS...: one run, its summary shown.
monkey_run() {
  local name="$1" environment="$2" build="$3"
  shift 3
  local log="$logs/monkey-$name.log"
  local status=0
  if [[ "$environment" == sanitizers ]]; then
    env "${sanitizer_env[@]}" "$build/tumbletot-monkey" "$@" >"$log" 2>&1 || status=$?
  else
    "$build/tumbletot-monkey" "$@" >"$log" 2>&1 || status=$?
  fi
  # The summary, the fault and any sanitizer report; not the content warnings.
  grep -v -e '^tumbletot: warning:' -e '^libpng ' "$log" | grep -v '^  Game' | tail -n 40
  echo "   (monkey $name: exit $status, log $log)"
  return "$status"
}

monkey_asan() {
  local content="$here/build/content" pids=() seed status=0
  [[ -d "$content" ]] || { echo "no content pack at $content"; return 1; }
  for seed in $monkey_seeds; do
    monkey_run "asan-seed$seed" sanitizers "$here/build-asan" --seed "$seed" \
      --duration "$monkey_seconds" --content "$content" --require-all-scenes \
      --trace "$logs/monkey-asan-seed$seed.trace.jsonl" >"$logs/monkey-asan-seed$seed.summary" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for seed in $monkey_seeds; do cat "$logs/monkey-asan-seed$seed.summary"; done
  return "$status"
}

monkey_damaged() {
  local content="$here/build-asan/damaged-content"
  make_damaged_content "$here/build/content" "$content" || return 1
  # Nothing can be tapped when no picture decodes: the monkey calls the buttons' actions.
  monkey_run damaged sanitizers "$here/build-asan" --seed 3 --duration "$monkey_seconds" \
    --content "$content" --open-scenes-directly --require-all-scenes
}

# The damaged pack's sounds through the real mixer (SDL's dummy driver): a few
# good sounds kept, the rest garbage, and the welcome music a ten-minute file
# that decodes to more than any sound may take. The headless device decodes no
# sound, so this is the run that reaches the decoders and the sound cache.
monkey_mixer() {
  local content="$here/build/mixer-content"
  make_damaged_content "$here/build/content" "$content" || return 1
  local name
  for name in "good job/good_1.mp3" "bad job/bad_1.mp3" "level click.mp3" "click.mp3"; do
    if [[ -f "$here/build/content/sound/$name" ]]; then
      cp "$here/build/content/sound/$name" "$content/sound/$name"
    fi
  done
  sox -n -r 8000 -c 1 -C 8 "$content/sound/welcome.mp3" synth 600 sine 440 vol 0.3 || return 1
  monkey_run mixer plain "$here/build" --seed 5 --duration "$(( monkey_seconds / 6 ))" \
    --content "$content" --mixer --open-scenes-directly || return 1
  # The long music was measured and refused, not decoded and played.
  grep -q 'sound too long to play: .*welcome.mp3' "$logs/monkey-mixer.log" ||
    { echo "the ten-minute welcome music was not refused as too long"; return 1; }
}

monkey_memory() {
  monkey_run memory plain "$here/build" --seed 4 --duration "$monkey_seconds" \
    --content "$here/build/content" --require-all-scenes
}

build_fuzz() {
  cmake --preset fuzz -S "$here" -B "$here/build-fuzz" $(compiler_cache) >"$logs/configure-fuzz.log" 2>&1 ||
    { cat "$logs/configure-fuzz.log"; return 1; }
  cmake --build "$here/build-fuzz" -j "$jobs" --target fuzz_all
}

fuzz_corpora() {
  (cd "$here/build-fuzz" && env "${sanitizer_env[@]}" ctest --output-on-failure -j "$jobs" -R '^fuzz_')
}

fuzz_short() {
  local pids=() target status=0
  for target in "${fuzz_targets[@]}"; do
    local work="$here/build-fuzz/fuzz-work/$target" artifacts="$here/build-fuzz/fuzz-artifacts/$target"
    local folders=("$work" "$here/fuzz/corpus/$target")
    [[ -d "$here/fuzz/regressions/$target" ]] && folders+=("$here/fuzz/regressions/$target")
    mkdir -p "$work" "$artifacts"
    env "${sanitizer_env[@]}" "$here/build-fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "${folders[@]}" >"$logs/fuzz-$target.log" 2>&1 &
    pids+=($!)
  done
  local i=0
  for target in "${fuzz_targets[@]}"; do
    if wait "${pids[$i]}"; then
      echo "   fuzz_$target: no finding, $(grep -o 'average_exec_per_sec: *[0-9]*' "$logs/fuzz-$target.log" | grep -o '[0-9]*$') executions/s"
    else
      status=1
      echo "   fuzz_$target: FINDING (log $logs/fuzz-$target.log, input in build-fuzz/fuzz-artifacts/$target/)"
      grep -E 'ERROR|SUMMARY|runtime error|fuzz [a-z_]+:' "$logs/fuzz-$target.log" | head -n 5
    fi
    i=$((i + 1))
  done
  return "$status"
}

# The language texts: every language folder complete, and the check itself.
lang_texts() { bash "$here/tests/content/check_lang_test.sh" && bash "$here/tools/content/check_lang.sh"; }

# The web build (scripts/web.sh: emcc, the SDL libraries cached outside the
# clone) and its tests: the page in Debian's chromium driven by puppeteer-core,
# and the script suite through the WebAssembly build under node compared with
# the native player.
web_build() { bash "$here/scripts/web.sh"; }
web_tests() {
  bash "$here/scripts/setup.sh" --browser &&
    (cd "$here/web/test" && npm ci --no-audit --no-fund --silent) &&
    (cd "$here" && timeout 600 node --test --test-concurrency=1 web/test/node-build.test.mjs web/test/site.test.mjs web/test/devices.test.mjs)
}

# The stages: name, the stages it needs (space-separated), the function, its title.
stage_table=(
  "setup||setup|setup"
  "build||build_normal|build"
  "tests|build|test_normal|tests"
  "voices|build|voice_check|the English voices understood by a speech recogniser"
  "lang-texts||lang_texts|language texts"
  "web-build|build|web_build|web build"
  "web-tests|web-build|web_tests|web: browser tests and the script suite under node"
  "package|build|package_check|Debian package: lintian, desktop entry, AppStream, unpacked and played"
  "asan-build||build_asan|build under the sanitizers"
  "asan-tests|asan-build|test_asan|tests under the sanitizers"
  "monkey-asan|asan-build build|monkey_asan|random play under the sanitizers ($monkey_seconds s of virtual time, seeds $monkey_seeds)"
  "monkey-damaged|asan-build build|monkey_damaged|random play over damaged content under the sanitizers"
  "monkey-memory|build|monkey_memory|random play for memory and open files ($monkey_seconds s)"
  "monkey-mixer|build|monkey_mixer|random play with sounds through the mixer, damaged content"
  "fuzz-build||build_fuzz|fuzz targets (clang)"
  "fuzz-corpora|fuzz-build|fuzz_corpora|fuzz corpora and regressions replayed"
  "fuzz-short|fuzz-build|fuzz_short|fuzzing, $fuzz_seconds s per target"
)

only=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --list)
      for row in "${stage_table[@]}"; do
        IFS='|' read -r name needs fn title <<<"$row"
        printf '%-15s %s%s\n' "$name" "$title" "${needs:+ (needs: $needs)}"
      done
      exit 0 ;;
    --only)
      [[ $# -ge 2 ]] || { echo "--only needs a stage name (see --list)" >&2; exit 2; }
      only+=("$2")
      shift ;;
    *) echo "usage: bash scripts/test.sh [--list] [--only NAME]..." >&2; exit 2 ;;
  esac
  shift
done
for name in "${only[@]}"; do
  found=0
  for row in "${stage_table[@]}"; do [[ "${row%%|*}" == "$name" ]] && found=1; done
  [[ $found == 1 ]] || { echo "no stage named '$name' (see --list)" >&2; exit 2; }
done

declare -A stage_passed=()
for row in "${stage_table[@]}"; do
  IFS='|' read -r name needs fn title <<<"$row"
  if [[ ${#only[@]} -gt 0 ]]; then
    wanted=0
    for one in "${only[@]}"; do [[ "$one" == "$name" ]] && wanted=1; done
    [[ $wanted == 1 ]] || continue
  else
    ready=1
    for need in $needs; do [[ -n "${stage_passed[$need]:-}" ]] || ready=0; done
    [[ $ready == 1 ]] || continue
  fi
  if stage "$title" "$fn"; then
    stage_passed[$name]=1
  elif [[ "$name" == setup ]]; then
    echo "summary: 0 passed, 1 failed (setup failed; nothing was built)"
    exit 1
  fi
done

echo
echo "== stages ($(( $(date +%s) - started )) s in all)"
for line in "${passed[@]}"; do echo "   passed: $line"; done
for line in "${failed[@]}"; do echo "   FAILED: $line"; done
echo "summary: ${#passed[@]} passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]]
