#!/usr/bin/env bash
# Short libFuzzer runs of the CSV reader, the resource-list reader and the skin-library reader.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
out=build/fuzz-resources
CC=clang CXX=clang++ cmake -S tests/fuzz/resources -B "$out" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$out" -j "${VARNOK_FUZZ_BUILD_JOBS:-4}" >/dev/null
export ASAN_OPTIONS=detect_leaks=0
for t in csv config skin; do
  T=$(echo "$t" | sed 's/./\U&/')
  work=$(mktemp -d)
  cp tests/fuzz/resources/corpus/$t/* "$work"/
  echo "fuzzing $t for 10 s"
  "$out/fuzz_$T" -max_total_time=10 -max_len=8192 -rss_limit_mb=1024 "$work" >"$out/fuzz_$t.log" 2>&1 || {
    tail -40 "$out/fuzz_$t.log"; rm -rf "$work"; exit 1; }
  rm -rf "$work"
done
