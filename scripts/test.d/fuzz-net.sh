#!/usr/bin/env bash
# A short fuzz run of the server reply decoder (libFuzzer + AddressSanitizer, clang). Inputs may
# be long enough to nest far past the depth the decoder accepts: the seeds include replies just
# within it, just past it and 80,000 levels deep, the dictionary the brackets and their escapes.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
cd "$(dirname "$0")/../.."
out=build/fuzz-net
mkdir -p "$out/corpus"
cp -n tests/fuzz/net/corpus/* "$out/corpus/" 2>/dev/null || true
nest() { # depth, opener, closer[, innermost value] -> {"s":1,"d":<openers><value><closers>}
  local open close
  open=$(printf "%${1}s" '' | sed "s/ /$2/g")
  close=$(printf "%${1}s" '' | sed "s/ /$3/g")
  printf '{"s":1,"d":%s%s%s}' "$open" "${4:-}" "$close"
}
nest 63 '[' ']' >"$out/corpus/deep-at-limit"
nest 64 '[' ']' >"$out/corpus/deep-past-limit"
nest 64 '{"a":' '}' 0 >"$out/corpus/deep-objects"
nest 80000 '[' ']' >"$out/corpus/deep-far"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined,float-cast-overflow \
  -fno-sanitize-recover=undefined,float-cast-overflow -I src -I . \
  tests/fuzz/net/ReplyDecoderFuzz.cpp src/mynet/controller/ReplyDecoder.cpp \
  src/mkit/utils/json/JsonDepth.cpp engine/util/Utf8.cpp -o "$out/reply_decoder_fuzz"
"$out/reply_decoder_fuzz" -max_total_time=15 -max_len=200000 -dict=tests/fuzz/net/reply.dict \
  -print_final_stats=0 "$out/corpus" >"$out/last-run.log" 2>&1 || { tail -50 "$out/last-run.log"; exit 1; }
echo "fuzz-net: reply decoder ok"
