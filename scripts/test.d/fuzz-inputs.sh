#!/usr/bin/env bash
# Short libFuzzer runs of the outside inputs: setting.xml, the resource list through its loader,
# local storage's record file, the chat stream on the client, the relay's markup filter and the
# PROXY header it reads from a balancer, the server's request handling below HTTP (endpoint, body,
# cookie) and the filling of records from a decoded reply. Built with clang (address and undefined-behaviour sanitizers) in
# build/fuzz-inputs, each target runs for VARNOK_FUZZ_SECONDS (default 8) seconds from the corpus
# in tests/fuzz/inputs/corpus/TARGET. A crash, a leak or a broken invariant fails.
#   VARNOK_FUZZ_RUNS=N runs each target to N executions instead.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
  exit 0
fi
cd "$(dirname "$0")/../.."
seconds=${VARNOK_FUZZ_SECONDS:-8}
out=build/fuzz-inputs
targets=(setting resource_list storage chat_stream relay_filter proxy_header server_request record_fill)
CC=clang CXX=clang++ cmake -S tests/fuzz/inputs -B "$out" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$out" -j "${VARNOK_FUZZ_BUILD_JOBS:-4}" --target "${targets[@]/%/_fuzz}" >/dev/null
# The storage and resource-list targets write a file per run: in memory they run ten times faster.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${targets[@]}"; do
  work=$out/corpus/$t
  mkdir -p "$work"
  cp -n tests/fuzz/inputs/corpus/$t/* "$work"/ 2>/dev/null || true
  if [ -n "${VARNOK_FUZZ_RUNS:-}" ]; then
    limit=(-runs="$VARNOK_FUZZ_RUNS")
  else
    limit=(-max_total_time="$seconds")
  fi
  echo "fuzzing $t"
  (cd "$out" && "./${t}_fuzz" "${limit[@]}" -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 "corpus/$t") \
    >"$out/$t.log" 2>&1 || { tail -60 "$out/$t.log"; exit 1; }
done
