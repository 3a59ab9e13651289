#!/usr/bin/env bash
# How well a speech recogniser understands the pack's English voices.
#
#   bash scripts/voice-check.sh PACK [MINIMUM]
#
# Every spoken name and quiz question of the theme folders is decoded by
# pocketsphinx as a closed choice among the texts of its own folder and kind
# (the animal names among the animal names, the animal questions among the
# animal questions); the texts come from the pack's MANIFEST.tsv ('says "..."',
# 'asks "..."'). Prints the score and exits 1 when it is below MINIMUM (per cent,
# default 90: the pack's festival voice scores 98 here, espeak-ng's en-us+f3 82).
# A recogniser is only a proxy for a child's ear: compare voices of one kind.
set -euo pipefail
pack="${1:?usage: voice-check.sh PACK [MINIMUM]}"
minimum="${2:-90}"
model=/usr/share/pocketsphinx/model/en-us
manifest="$pack/MANIFEST.tsv"
[[ -f "$manifest" ]] || { echo "voice-check: no $manifest"; exit 2; }
command -v pocketsphinx_batch >/dev/null || { echo "voice-check: pocketsphinx is not installed"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Words the recogniser's dictionary lacks.
cat >"$work/extra.dict" <<'EOF'
camomile K AE M AH M AY L
sapota S AH P OW T AH
ladyfinger L EY D IY F IH NG G ER
fuchsia F Y UW SH AH
trapezium T R AH P IY Z IY AH M
rhombus R AA M B AH S
yo-yo Y OW Y OW
pome P OW M
EOF

# file <tab> folder <tab> kind <tab> normalised text, for the theme folders' voices.
awk -F'\t' '
  function words(n) {
    split("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty", w, " ")
    return w[n]
  }
  $2 ~ /^sound\// && $5 ~ /^(says|asks) "/ {
    kind = substr($5, 1, 4)
    text = $5; sub(/^(says|asks) "/, "", text); sub(/".*$/, "", text)
    text = tolower(text); gsub(/[?!.,]/, "", text)
    n = split(text, t, " "); out = ""
    for (i = 1; i <= n; ++i) { x = t[i]; if (x ~ /^[0-9]+$/) x = words(x + 0); out = out (out == "" ? "" : " ") x }
    print $1 "\t" $2 "\t" kind "\t" out
  }' "$manifest" >"$work/sample.tsv"

# A small dictionary of just the words in use (loads in a fraction of the full one).
cut -f4 "$work/sample.tsv" | tr ' ' '\n' | sort -u >"$work/words.txt"
awk 'FILENAME ~ /words/ { want[$1] = 1; next } { w = $1; sub(/\([0-9]+\)$/, "", w); if (w in want) print }' \
  "$work/words.txt" "$model/cmudict-en-us.dict" "$work/extra.dict" >"$work/game.dict"
awk 'FILENAME ~ /game.dict/ { w = $1; sub(/\([0-9]+\)$/, "", w); have[w] = 1; next } !($1 in have)' \
  "$work/game.dict" "$work/words.txt" >"$work/unknown.txt"
if [[ -s "$work/unknown.txt" ]]; then
  echo "voice-check: left out, not in the recogniser's dictionary: $(tr '\n' ' ' <"$work/unknown.txt")"
fi

total=0
right=0
wrong_list=()
groups="$(cut -f2,3 "$work/sample.tsv" | sort -u | tr '\t' '|')"
group_index=0
pids=()
while IFS='|' read -r folder kind; do
  group_index=$((group_index + 1))
  dir="$work/g$group_index"
  mkdir -p "$dir"
  awk -F'\t' -v f="$folder" -v k="$kind" 'FILENAME ~ /unknown/ { bad[$1] = 1; next }
    $2 == f && $3 == k { n = split($4, t, " "); ok = 1; for (i = 1; i <= n; ++i) if (t[i] in bad) ok = 0; if (ok) print }' \
    "$work/unknown.txt" "$work/sample.tsv" >"$dir/items.tsv"
  [[ -s "$dir/items.tsv" ]] || continue
  {
    echo "#JSGF V1.0;"
    echo "grammar choice;"
    echo -n "public <choice> = "
    cut -f4 "$dir/items.tsv" | sort -u | awk '{ printf "%s( %s )", (NR > 1 ? " | " : ""), $0 } END { print ";" }'
  } >"$dir/choice.gram"
  : >"$dir/list.ctl"
  i=0
  while IFS=$'\t' read -r file _ _ _; do
    i=$((i + 1))
    sox "$pack/$folder/$file" -r 16000 -c 1 -b 16 -e signed-integer "$dir/u$i.wav" 2>/dev/null
    echo "u$i" >>"$dir/list.ctl"
  done <"$dir/items.tsv"
  pocketsphinx_batch -hmm "$model/en-us" -dict "$work/game.dict" -jsgf "$dir/choice.gram" \
    -ctl "$dir/list.ctl" -cepdir "$dir" -cepext .wav -adcin yes -adchdr 44 -samprate 16000 \
    -remove_noise no -hyp "$dir/out.hyp" </dev/null >"$dir/log.txt" 2>&1 &
  pids+=($!)
done <<<"$groups"
for pid in "${pids[@]}"; do wait "$pid" || true; done

for dir in "$work"/g*; do
  [[ -s "$dir/items.tsv" ]] || continue
  i=0
  while IFS=$'\t' read -r file folder _ text; do
    i=$((i + 1))
    heard="$(awk -v id="u$i" '{ u = $NF; if ($(NF-1) ~ /^\(/) u = $(NF-1); gsub(/[()]/, "", u) }
      u == id { $NF = ""; if ($(NF) == "") NF--; line = $0; sub(/ *\(.*$/, "", line); print line }' "$dir/out.hyp")"
    total=$((total + 1))
    if [[ "$heard" == "$text" ]]; then
      right=$((right + 1))
    else
      wrong_list+=("$folder/$file: \"$text\" heard as \"$heard\"")
    fi
  done <"$dir/items.tsv"
done

((total > 0)) || { echo "voice-check: no voices found in $manifest"; exit 2; }
score=$((100 * right / total))
for line in "${wrong_list[@]}"; do echo "   misheard: $line"; done
echo "voice-check: $right of $total understood ($score %), minimum $minimum %"
((score >= minimum))
