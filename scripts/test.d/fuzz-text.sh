#!/usr/bin/env bash
# Short libFuzzer runs of the text code: the HTML-subset parser and restrict patterns.
# Built with clang (-fsanitize=fuzzer,address,undefined) in build/fuzz-text; each target runs
# for VARNOK_FUZZ_SECONDS (default 10) seconds. A crash, a leak or a broken invariant fails.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
seconds=${VARNOK_FUZZ_SECONDS:-10}
out=build/fuzz-text
cmake -S tests/fuzz/text -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "$(nproc)" >/dev/null
mkdir -p "$out/corpus/html" "$out/corpus/restrict"
for target in html_fuzz restrict_fuzz; do
  corpus=$out/corpus/${target%_fuzz}
  seeds=tests/fuzz/text/corpus/${target%_fuzz}
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "fuzz-text: $target for ${seconds}s"
  "$out/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$out/$target-" "${args[@]}" 2>"$out/$target.log" || {
    tail -n 40 "$out/$target.log"
    echo "fuzz-text: $target failed (log: $out/$target.log)"
    exit 1
  }
  grep -E '^Done' "$out/$target.log" || true
done
