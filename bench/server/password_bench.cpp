// The log-in's own cost on the server: argon2id at the setting the server runs with
// (libsodium's interactive limits, 64 MiB), one password checked as doLogin checks it, and one
// hashed as registering does. Run pinned to one quiet core:
//   taskset -c 12 build/release/bench/server/password_bench --benchmark_repetitions=5
#include "security/passwords.h"

#include <benchmark/benchmark.h>

namespace {
// What the client sends: the MD5 digest of the password, in hex.
const std::string kSecret = "5ebe2294ecd0e0f08eab7690d2a6ee69";

void BM_LoginVerifyInteractive(benchmark::State& state) {
    std::string hash = server::hashPassword(kSecret, server::HashCost::Interactive);
    for (auto _ : state)
        benchmark::DoNotOptimize(server::verifyPassword(hash, kSecret));
}
BENCHMARK(BM_LoginVerifyInteractive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegisterHashInteractive(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(server::hashPassword(kSecret, server::HashCost::Interactive));
}
BENCHMARK(BM_RegisterHashInteractive)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
