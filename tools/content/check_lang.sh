#!/usr/bin/env bash
# Checks the language folders of the content sources: every folder in SRC/lang/ must
# hold exactly the keys of the English files, every required field filled, the right
# number of TAB-separated fields on every line, and art that names an existing emoji
# or drawing.
# Usage: check_lang.sh [SRC]   (SRC defaults to the repository's content-src)
# Prints one line per fault; exit status 1 when there is any, 0 otherwise.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
src="${1:-$here/content-src}"
twemoji="$src/node_modules/@twemoji/svg"
files=(language.tsv items.tsv facts.tsv themes.tsv phrases.tsv)

for ref in "$src/items.tsv" "$src/facts.tsv" "$src/themes.tsv" "$src/lang/phrases-en.tsv"; do
  [[ -f "$ref" ]] || { echo "$ref: missing (the English reference)"; exit 1; }
done

# check_file KIND REFERENCE FILE: the rules of one file, in awk (no interpreter beyond
# what a bare Debian has).
check_file() {
  awk -F'\t' -v kind="$1" -v twemoji="$twemoji" -v drawn="$src/drawn" -v show="$4" -v same="${5:-}" -v nolatin="${6:-0}" '
    function fault(msg) { printf "%s:%d: %s\n", show, FNR, msg; bad = 1 }
    function trimmed(s) { return s !~ /^[ ]/ && s !~ /[ ]$/ }
    # A text left in English: in a language written without Latin letters any Latin
    # letter; otherwise a text equal to the English one, unless the language lists it
    # as its own word too (sameasenglish in language.tsv: "Tiger", "kiwi", "Nov").
    # There the alphabet theme may name its own letter ("字母B在哪里？"), and the
    # sameasenglish list holds the Latin words the language writes too ("C" of 维生素C).
    function english_left(text, en, letter,   t, i) {
      if (nolatin) {
        t = tolower(text); gsub(/%d/, "", t)
        gsub(/tumbletot/, "", t)  # the name of the game is the same in every script
        if (letter != "") gsub(letter, "", t)
        for (i = 1; i <= nwords; ++i) if (words[i] != "") gsub(words[i], "", t)
        return t ~ /[a-z]/ ? "Latin letters in \"" text "\"" : ""
      }
      if (en == "" || length(text) <= 1 || tolower(text) != tolower(en) || (("," tolower(text) ",") in allowed)) return ""
      return "\"" text "\" is the English text (list it under sameasenglish in language.tsv if the language says it so)"
    }
    BEGIN {
      if (kind == "items") { want = 6; header = "#theme\titem\tspoken\tcaption\tprompt\tart" }
      if (kind == "facts") { want = 6; header = "#theme\titem\ttitle\tfact1\tfact2\tfact3" }
      if (kind == "themes") { want = 3; header = "#theme\tlabel\tquizlabel" }
      if (kind == "phrases") { want = 2; header = ""; expect["more"] = 1 }  # optional: the info cards cue
      if (kind == "language") {
        want = 2; header = ""
        split("name voice engine firstday", req, " "); for (i in req) { expect[req[i]] = 1; required[req[i]] = 1 }
        expect["rate"] = 1; expect["font"] = 1; expect["sameasenglish"] = 1
      }
      nwords = split(tolower(same), words, ",")
      for (i = 1; i <= nwords; ++i) allowed["," words[i] ","] = 1
    }
    # The English reference: its keys are the keys every language must have.
    FNR == NR {
      if (kind == "language" || /^#/ || /^$/) next
      key = (kind == "items" || kind == "facts") ? $1 "\t" $2 : $1
      expect[key] = 1; required[key] = 1
      if (kind == "phrases") { t = $2; english[key] = gsub(/%d/, "", t); en[key, 2] = $2 }
      if (kind == "items") { en[key, 3] = $3; en[key, 4] = $5 != "" ? $5 : $3; en[key, 5] = $6 }
      if (kind == "facts") for (i = 3; i <= 6; ++i) en[key, i] = $i
      if (kind == "themes") { en[key, 2] = $2; en[key, 3] = $3 }
      next
    }
    FNR == 1 && kind == "items" {
      for (n = 1; n <= 20; ++n) { expect["numbers\t" n] = 1; required["numbers\t" n] = 1 }
    }
    /\r/ { fault("carriage return (save with Unix line ends)"); next }
    FNR == 1 && header != "" && $0 != header { fault("header must be: " header) }
    /^#/ || /^$/ { next }
    {
      if (NF != want) { fault(sprintf("%d fields, want %d (TAB-separated)", NF, want)); next }
      for (i = 1; i <= NF; ++i)
        if (!trimmed($i)) fault(sprintf("field %d has a space at its start or end", i))
      key = (kind == "items" || kind == "facts") ? $1 "\t" $2 : $1
      shown = key; gsub(/\t/, " / ", shown)
      if (!(key in expect)) { fault("unknown key " shown); next }
      if (key in seen) { fault("key " shown " given twice"); next }
      seen[key] = 1
      last = (kind == "items") ? 4 : NF
      for (i = (kind == "items" || kind == "facts") ? 3 : 2; i <= last; ++i)
        if ($i == "") fault(sprintf("%s: field %d is empty", shown, i))
      if (kind != "language")
        for (i = (kind == "items" || kind == "facts") ? 3 : 2; i <= (kind == "items" ? 5 : NF); ++i) {
          if ($i == "") continue
          # The spoken word is compared with the English caption too ("lion" says "lion").
          letter = (kind == "items" && $1 == "alphabet" && $2 ~ /^[a-z]$/) ? $2 : ""
          msg = english_left($i, en[key, i], letter)
          if (msg == "" && kind == "items" && i == 3) msg = english_left($i, en[key, 4], letter)
          if (msg != "" && !((FNR, $i) in told)) { fault(shown ": " msg); told[FNR, $i] = 1 }
        }
      if (kind == "language" && $1 == "firstday" && $2 !~ /^(sun|mon|tue|wed|thu|fri|sat)$/)
        fault("firstday must be sun, mon, tue, wed, thu, fri or sat (the week'"'"'s first day in the language), not " $2)
    }
    kind == "items" {
      quizzed = $1 != "months" && $1 != "days"
      if (quizzed && $5 == "") fault(shown ": no prompt (this theme has a quiz)")
      if (!quizzed && $5 != "") fault(shown ": a prompt, but this theme has no quiz")
      for (i = 3; i <= 5; ++i) {
        if ($i == "") continue
        if ((($1 SUBSEP i SUBSEP $i) in used)) fault(shown ": same text as " used[$1 SUBSEP i SUBSEP $i] ": " $i)
        used[$1 SUBSEP i SUBSEP $i] = $2
      }
      if ($1 == "alphabet" && $4 ~ /^[A-Za-z]/ && index(tolower($4), $2) == 0)
        fault(shown ": the example word \"" $4 "\" holds no letter " $2)
      if ($6 != "") {
        if ($6 !~ /^(emoji:[0-9a-f]+(-[0-9a-f]+)*( mark:[0-9.]+,[0-9.]+,[0-9.]+)?( recolour:[0-9A-Fa-f=,]+)?|drawn:[a-z]+|shape:[a-z]+)$/)
          fault(shown ": art \"" $6 "\" is not emoji:CODE [mark:X,Y,R] [recolour:...], drawn:NAME or shape:NAME")
        else if ($6 ~ /^emoji:/ && twemoji != "") {
          code = $6; sub(/^emoji:/, "", code); sub(/ .*/, "", code)
          path = twemoji "/" code ".svg"
          if ((getline line < path) < 0) fault(shown ": no Twemoji picture " code ".svg")
          close(path)
        } else if ($6 ~ /^drawn:/) {
          path = drawn "/" substr($6, 7) ".svg"
          if ((getline line < path) < 0) fault(shown ": no drawing " path)
          close(path)
        }
      }
    }
    kind == "phrases" && ($1 in english) {
      t = $2
      if (gsub(/%d/, "", t) != english[$1]) fault($1 ": must hold %d exactly as often as the English text")
    }
    END {
      if (FNR == 0) { printf "%s: empty\n", show; exit 1 }
      for (key in required)
        if (!(key in seen)) { shown = key; gsub(/\t/, " / ", shown); printf "%s: missing key %s\n", show, shown; bad = 1 }
      exit bad
    }
  ' "$2" "$3"
}

[[ -d "$twemoji" ]] || { echo "note: $twemoji missing (run npm ci in content-src); emoji codes not checked"; twemoji=""; }
voices=""
command -v espeak-ng >/dev/null && voices="$(espeak-ng --voices 2>/dev/null | awk 'NR > 1 { print $2; print $5 }')"

status=0
languages=()
for dir in "$src"/lang/*/; do
  [[ -d "$dir" ]] || continue
  code="$(basename "$dir")"
  languages+=("$code")
  for extra in "$dir"*; do
    name="$(basename "$extra")"
    [[ " ${files[*]} " == *" $name "* ]] || { echo "lang/$code/$name: not a language file (want ${files[*]})"; status=1; }
  done
  same="" nolatin=0
  if [[ -f "${dir}language.tsv" ]]; then
    same="$(awk -F'\t' '$1 == "sameasenglish" { print $2 }' "${dir}language.tsv")"
    # A language whose own name holds no Latin letter is written without them.
    awk -F'\t' '$1 == "name" && $2 !~ /[A-Za-z]/ { found = 1 } END { exit !found }' "${dir}language.tsv" && nolatin=1
  fi
  for f in "${files[@]}"; do
    [[ -f "$dir$f" ]] || { echo "lang/$code/$f: missing"; status=1; continue; }
    case "$f" in
      language.tsv) ref="$dir$f" ;;
      phrases.tsv) ref="$src/lang/phrases-en.tsv" ;;
      *) ref="$src/$f" ;;
    esac
    check_file "${f%.tsv}" "$ref" "$dir$f" "lang/$code/$f" "$same" "$nolatin" || status=1
  done
  if [[ -n "$voices" && -f "${dir}language.tsv" ]]; then
    voice="$(awk -F'\t' '$1 == "voice" { print $2 }' "${dir}language.tsv")"
    if [[ -n "$voice" ]] && ! grep -qxF -- "${voice%%+*}" <<<"$voices"; then
      echo "lang/$code/language.tsv: espeak-ng has no voice ${voice%%+*}"
      status=1
    fi
  fi
done
if ((${#languages[@]} == 0)); then
  echo "$src/lang: no language folder"
  exit 1
fi
((status == 0)) && echo "languages: ${languages[*]} ok"
exit "$status"
