#!/usr/bin/env bash
# A short fuzz run of the reply round trip: server reply writer, then the client's reply decoder,
# must give back the very text stored (libFuzzer + AddressSanitizer, clang).
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
out=build/fuzz-server
mkdir -p "$out/corpus"
cp -n tests/fuzz/server/corpus/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I src -I server -I . tests/fuzz/server/reply_round_trip_fuzz.cpp server/game/reply_json.cpp \
  server/game/reply_writer.cpp server/game/checks.cpp \
  src/mynet/controller/ReplyDecoder.cpp src/mkit/utils/json/JsonDepth.cpp engine/util/Utf8.cpp \
  -o "$out/reply_round_trip_fuzz"
"$out/reply_round_trip_fuzz" -max_total_time=12 -max_len=1024 -print_final_stats=0 \
  -artifact_prefix="$out/" "$out/corpus" >"$out/last-run.log" 2>&1 || {
  tail -50 "$out/last-run.log"
  exit 1
}
echo "fuzz-server: reply round trip ok"
