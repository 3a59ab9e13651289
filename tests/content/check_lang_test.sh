#!/usr/bin/env bash
# Tests tools/content/check_lang.sh on a small complete source tree and on copies
# of it, each broken in one way: the check must pass the first and name each fault.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check="$here/tools/content/check_lang.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
T=$'\t'

fixture() {  # fixture DIR: English reference files and one complete language, xx
  local d="$1"
  mkdir -p "$d/lang/xx" "$d/node_modules/@twemoji/svg" "$d/drawn"
  touch "$d/drawn/quince.svg"
  touch "$d/node_modules/@twemoji/svg/1f41d.svg" "$d/node_modules/@twemoji/svg/1f469-200d-1f9b1.svg"
  printf '#theme\titem\tspoken\tart\tcaption\tprompt\nalphabet\ta\tA\temoji:1f34e\tapple\nalphabet\tb\tB\temoji:26bd\tball\ncolours\tred\tred\tnone\nmonths\tjan\tJanuary\tnone\n' >"$d/items.tsv"
  printf '#theme\titem\ttitle\tfact 1\tfact 2\tfact 3\nanimals\tant\tAnt\tOne.\tTwo.\tThree.\n' >"$d/facts.tsv"
  printf '#theme\tlabel\tquiz label\tart\tcolour\nalphabet\tAlphabet\tLetter quiz\ttext:ABC\t#FF8A80\n' >"$d/themes.tsv"
  printf '#key\ttext\npraise\tWell done!\nmonth.of.year\tmonth %%d of 12\n' >"$d/lang/phrases-en.tsv"
  printf 'name\tEspañol\nvoice\tes+f3\nengine\tespeak-ng\nfirstday\tmon\n' >"$d/lang/xx/language.tsv"
  {
    printf '#theme\titem\tspoken\tcaption\tprompt\tart\n'
    printf 'alphabet\ta\tA de abeja\tabeja\t¿Dónde está la letra A?\temoji:1f41d\n'
    printf 'alphabet\tb\tB de ballena\tballena\t¿Dónde está la letra B?\tdrawn:quince\n'
    printf 'colours\tred\trojo\trojo\t¿Dónde está el rojo?\t\n'
    printf 'months\tjan\tenero\tEnero\t\t\n'
    for n in $(seq 1 20); do printf 'numbers\t%d\tn%d\tn%d\tp%d\t\n' "$n" "$n" "$n" "$n"; done
  } >"$d/lang/xx/items.tsv"
  printf '#theme\titem\ttitle\tfact1\tfact2\tfact3\nanimals\tant\tHormiga\tUno.\tDos.\tTres.\n' >"$d/lang/xx/facts.tsv"
  printf '#theme\tlabel\tquizlabel\nalphabet\tAbecedario\t¿Qué letra?\n' >"$d/lang/xx/themes.tsv"
  printf '#key\ttext\npraise\t¡Muy bien!\nmonth.of.year\tmes %%d de 12\n' >"$d/lang/xx/phrases.tsv"
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The complete tree passes.
fixture "$work/good"
out="$(bash "$check" "$work/good" 2>&1)"
[[ $? -eq 0 && "$out" == "languages: xx ok" ]] || fail "complete tree: $out"

# Each case: a name, a command that breaks a copy (run inside it), the fault expected.
cases=(
  "row missing|sed -i '/^colours/d' lang/xx/items.tsv|items.tsv: missing key colours / red"
  "number missing|sed -i '/^numbers${T}20/d' lang/xx/items.tsv|missing key numbers / 20"
  "unknown item|sed -i 's/^colours${T}red/colours${T}rojo/' lang/xx/items.tsv|unknown key colours / rojo"
  "key twice|sed -n '/^alphabet${T}b/p' lang/xx/items.tsv >>lang/xx/items.tsv|key alphabet / b given twice"
  "spaces instead of a tab|sed -i 's/^colours${T}red${T}/colours${T}red    /' lang/xx/items.tsv|5 fields, want 6"
  "empty caption|sed -i 's/${T}abeja${T}/${T}${T}/' lang/xx/items.tsv|alphabet / a: field 4 is empty"
  "quiz without prompt|sed -i 's/${T}¿Dónde está el rojo?${T}/${T}${T}/' lang/xx/items.tsv|colours / red: no prompt"
  "prompt for a theme without quiz|sed -i 's/${T}Enero${T}${T}/${T}Enero${T}¿Qué?${T}/' lang/xx/items.tsv|a prompt, but this theme has no quiz"
  "copied prompt|sed -i 's/la letra B?/la letra A?/' lang/xx/items.tsv|alphabet / b: same text as a"
  "word without its letter|sed -i 's/${T}ballena${T}/${T}perro${T}/' lang/xx/items.tsv|holds no letter b"
  "columns swapped|sed -i '1s/.*/#theme${T}item${T}caption${T}spoken${T}prompt${T}art/' lang/xx/items.tsv|header must be"
  "emoji that does not exist|sed -i 's/emoji:1f41d/emoji:1f41e/' lang/xx/items.tsv|no Twemoji picture 1f41e.svg"
  "drawing that does not exist|sed -i 's/drawn:quince/drawn:quinze/' lang/xx/items.tsv|no drawing $work/case/drawn/quinze.svg"
  "upper-case code|sed -i 's/emoji:1f41d/emoji:1F41D/' lang/xx/items.tsv|is not emoji:CODE"
  "fact empty|sed -i 's/${T}Tres\.$/${T}/' lang/xx/facts.tsv|animals / ant: field 6 is empty"
  "fact row missing|sed -i '/^animals/d' lang/xx/facts.tsv|missing key animals / ant"
  "theme label empty|sed -i 's/${T}Abecedario${T}/${T}${T}/' lang/xx/themes.tsv|alphabet: field 2 is empty"
  "phrase missing|sed -i '/^praise/d' lang/xx/phrases.tsv|missing key praise"
  "placeholder lost|sed -i 's/mes %d de 12/mes de 12/' lang/xx/phrases.tsv|month.of.year: must hold %d"
  "space at a field's end|sed -i 's/¡Muy bien!/¡Muy bien! /' lang/xx/phrases.tsv|field 2 has a space"
  "carriage return|sed -i 's/$/\r/' lang/xx/themes.tsv|carriage return"
  "voice missing|sed -i '/^voice/d' lang/xx/language.tsv|missing key voice"
  "unknown setting|printf 'speed\t90\n' >>lang/xx/language.tsv|unknown key speed"
  "voice espeak-ng lacks|sed -i 's/es+f3/zz+f3/' lang/xx/language.tsv|espeak-ng has no voice zz"
  "first weekday missing|sed -i '/^firstday/d' lang/xx/language.tsv|missing key firstday"
  "first weekday misspelt|sed -i 's/^firstday${T}mon/firstday${T}monday/' lang/xx/language.tsv|firstday must be sun"
  "caption left in English|sed -i 's/${T}rojo${T}¿/${T}Red${T}¿/' lang/xx/items.tsv|colours / red: \"Red\" is the English text"
  "spoken word left in English|sed -i 's/^colours${T}red${T}rojo/colours${T}red${T}red/' lang/xx/items.tsv|\"red\" is the English text"
  "fact left in English|sed -i 's/${T}Dos\.${T}/${T}Two.${T}/' lang/xx/facts.tsv|animals / ant: \"Two.\" is the English text"
  "quiz label left in English|sed -i 's/¿Qué letra?/Letter quiz/' lang/xx/themes.tsv|\"Letter quiz\" is the English text"
  "phrase left in English|sed -i 's/¡Muy bien!/Well done!/' lang/xx/phrases.tsv|praise: \"Well done!\" is the English text"
  "the listed word is another one|sed -i 's/${T}rojo${T}¿/${T}red${T}¿/' lang/xx/items.tsv; printf 'sameasenglish${T}kiwi,redo\\n' >>lang/xx/language.tsv|\"red\" is the English text"
  "Latin letters in a script without them|sed -i 's/^name${T}Español/name${T}हिन्दी/; s/${T}Dos\.${T}/${T}दो okra.${T}/' lang/xx/language.tsv lang/xx/facts.tsv|Latin letters in \"दो okra.\""
  "another letter in a script without Latin|sed -i 's/^name${T}Español/name${T}中文/; s/A de abeja/A，蜜蜂/; s/¿Dónde está la letra A?/字母B在哪里？/' lang/xx/language.tsv lang/xx/items.tsv|Latin letters in \"字母B在哪里？\""
  "file missing|rm lang/xx/facts.tsv|lang/xx/facts.tsv: missing"
  "misnamed file|mv lang/xx/facts.tsv lang/xx/fact.tsv|fact.tsv: not a language file"
  "empty file|: >lang/xx/themes.tsv|lang/xx/themes.tsv: empty"
)
# A word the language shares with English passes once listed; a one-letter day
# initial needs no listing.
fixture "$work/shared"
sed -i "s/${T}rojo${T}¿/${T}Red${T}¿/" "$work/shared/lang/xx/items.tsv"
printf 'sameasenglish\tkiwi,red\n' >>"$work/shared/lang/xx/language.tsv"
printf 'days.sun.initial\tS\n' >>"$work/shared/lang/phrases-en.tsv"
printf 'days.sun.initial\tS\n' >>"$work/shared/lang/xx/phrases.tsv"
out="$(bash "$check" "$work/shared" 2>&1)"
[[ $? -eq 0 && "$out" == "languages: xx ok" ]] || fail "shared words listed: $out"

for entry in "${cases[@]}"; do
  IFS='|' read -r name breaker expected <<<"$entry"
  dir="$work/case"
  rm -rf "$dir"
  cp -r "$work/good" "$dir"
  (cd "$dir" && eval "$breaker") || { fail "$name: could not break the copy"; continue; }
  out="$(bash "$check" "$dir" 2>&1)"
  status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, want 1"
  [[ "$out" == *"$expected"* ]] || fail "$name: want \"$expected\" in: $out"
  [[ "$out" != *" ok" ]] || fail "$name: still says ok: $out"
done

if ((failures)); then
  echo "check_lang_test: $failures failed checks over $((${#cases[@]} + 2)) cases"
  exit 1
fi
echo "check_lang_test: all $((${#cases[@]} + 2)) cases pass"
