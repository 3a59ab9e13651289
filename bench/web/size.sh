#!/usr/bin/env bash
# Size of the web build's program, as sent compressed (gzip -9), and of the
# site's first pack and whole content.
#   bash bench/web/size.sh [SITE]     (after bash scripts/web.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
site="${1:-$here/build-web/site}"
kib() { echo "$(( ($1 + 512) / 1024 )) KiB"; }
total=0
for f in tumbletot.wasm tumbletot.js; do
    raw=$(stat -c %s "$site/$f")
    gz=$(gzip -9 -c "$site/$f" | wc -c)
    total=$((total + gz))
    echo "$f: $(kib "$raw"), gzip -9 $(kib "$gz")"
done
echo "program compressed: $(kib "$total") ($total bytes)"
echo "first pack: $(kib "$(stat -c %s "$site/packs/first.pack")"); all packs: $(kib "$(cat "$site"/packs/*.pack | wc -c)")"
