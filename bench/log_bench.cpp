// Cost of one logging call with the writers switched off (the common case in
// hot paths of a release build).
#include <benchmark/benchmark.h>

#include "platform/log.h"

static void BM_LogDisabled(benchmark::State& state) {
    platform::Log_options off;
    off.enabled = false;
    platform::configure_log(off);
    for (auto _ : state) platform::log_printf("Render_manager::render(): stage %d took %d ms", 3, 17);
    platform::configure_log(platform::Log_options{});
}
BENCHMARK(BM_LogDisabled);
