#!/usr/bin/env bash
# Size of the web build's program, as sent compressed (gzip -9, and the site's
# brotli copies), and of the site's first pack and whole content.
#   bash bench/web/size.sh [SITE]     (after bash scripts/web.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
site="${1:-$here/build-web/site}"
kib() { echo "$(( ($1 + 512) / 1024 )) KiB"; }
total=0
total_br=0
for f in tumbletot.wasm tumbletot.js; do
    raw=$(stat -c %s "$site/$f")
    gz=$(gzip -9 -c "$site/$f" | wc -c)
    br=$(stat -c %s "$site/$f.br" 2>/dev/null || echo 0)
    total=$((total + gz))
    total_br=$((total_br + br))
    echo "$f: $(kib "$raw"), gzip -9 $(kib "$gz"), brotli $(kib "$br")"
done
echo "program compressed: $(kib "$total") ($total bytes) gzip -9, $(kib "$total_br") brotli"
first="$site/packs/first.pack"
br_first=$([[ -f "$first.br" ]] && kib "$(stat -c %s "$first.br")" || echo "no copy (it would not shrink by a tenth)")
echo "first pack: $(kib "$(stat -c %s "$first")"), brotli $br_first; all packs: $(kib "$(cat "$site"/packs/*.pack | wc -c)")"
