#!/usr/bin/env bash
# A short fuzz run of the server reply decoder (libFuzzer + AddressSanitizer, clang).
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
out=build/fuzz-net
mkdir -p "$out/corpus"
cp -n tests/fuzz/net/corpus/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I src -I . tests/fuzz/net/ReplyDecoderFuzz.cpp src/mynet/controller/ReplyDecoder.cpp engine/text/Utf8.cpp \
  -o "$out/reply_decoder_fuzz"
"$out/reply_decoder_fuzz" -max_total_time=15 -max_len=4096 -print_final_stats=0 "$out/corpus" \
  >"$out/last-run.log" 2>&1 || { tail -50 "$out/last-run.log"; exit 1; }
echo "fuzz-net: reply decoder ok"
