// Jam files: decoding 4 MiB from gzip and LZMA, applying 400,000 records of
// each version into an empty table, an incremental file of 1,000 records
// over 400,000 entries (the copy), and a publication while 8 threads read.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "navcore/store2/jam_table.h"
#include "support/jam_file_writer.h"
#include "zozodi/online/JamFileDecoders.h"
#include "zozodi/online/JamTableUpdate.h"

namespace {

using navtest::JamFileWriter;

// Keys rise strictly from first, by steps of 1 + (i * 7919) % 13, that is 1 to 13: i = 0 steps by
// 1, and i = 1 steps by 1 + 2 = 3. The records' fields cycle through i & 1, 20 to 109, 0 to 100
// and 0 to 4. A full value of 0 makes the file incremental.
std::string file(uint8_t version, size_t records, uint8_t full = 1, uint64_t first = 1) {
    JamFileWriter w;
    w.version = version;
    w.full = full;
    uint64_t key = first;
    for (size_t i = 0; i < records; ++i) {
        key += 1 + (i * 7919) % 13;  // ascending, as the service sends them
        w.key(key, uint8_t(i & 1), uint8_t(20 + i % 90), uint8_t(i % 101), uint8_t(i % 5));
    }
    return w.bytes();
}

// ru_maxrss is the peak for the whole process, so it never falls between benchmarks, and each
// figure includes earlier peaks.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The record count divides the room after the header by 10, which fills the file up to the
// format's maximum size.
const std::string& bigFile() {
    static const std::string f = file(6, (zozodi::kJamFileMaxBytes - zozodi::kJamHeaderBytes) / 10);
    return f;
}

void BM_DecodeGzip4MiB(benchmark::State& state) {
    // Compression happens before the loop, so only decoding is timed. Throughput counts the
    // decoded size.
    const std::string gz = navtest::gzipBytes(bigFile());
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(zozodi::unpackGzip(gz, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigFile().size()));
}
BENCHMARK(BM_DecodeGzip4MiB)->Unit(benchmark::kMillisecond);

void BM_DecodeLzma4MiB(benchmark::State& state) {
    const std::string xz = navtest::lzmaAloneBytes(bigFile(), false);
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(zozodi::unpackLzma(xz, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigFile().size()));
}
BENCHMARK(BM_DecodeLzma4MiB)->Unit(benchmark::kMillisecond);

void BM_Apply400k(benchmark::State& state) {
    const std::string f = file(uint8_t(state.range(0)), 400000);
    for (auto _ : state) {
        // A new holder and update state each iteration make every apply start from an empty table.
        navcore::Jam_table_ref holder;
        zozodi::JamUpdateState s;
        benchmark::DoNotOptimize(zozodi::apply_jams(s, holder, reinterpret_cast<const uint8_t*>(f.data()), f.size()));
    }
    state.counters["records/s"] = benchmark::Counter(400000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_KiB"] = double(peakKiB());
}
BENCHMARK(BM_Apply400k)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_Incremental1000Over400k(benchmark::State& state) {
    const std::string base = file(6, 400000);
    // An incremental file of 1,000 keys on the same step sequence, shifted up by 6 from the base's
    // keys.
    const std::string delta = file(6, 1000, 0, 7);
    navcore::Jam_table_ref holder;
    zozodi::JamUpdateState s;
    // The base is applied once, untimed. Each iteration then applies the same delta to the holder
    // and state that earlier iterations left.
    zozodi::apply_jams(s, holder, reinterpret_cast<const uint8_t*>(base.data()), base.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            zozodi::apply_jams(s, holder, reinterpret_cast<const uint8_t*>(delta.data()), delta.size()));
    // This is the table size after every iteration has run.
    state.counters["entries"] = double(holder.get()->size());
    state.counters["peak_KiB"] = double(peakKiB());
}
BENCHMARK(BM_Incremental1000Over400k)->Unit(benchmark::kMillisecond);

// The time `set` holds the holder (its whole call) while 8 threads call get.
void BM_PublishWhileEightRead(benchmark::State& state) {
    navcore::Jam_table_ref holder;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // A relaxed load is enough here because the flag only ends the readers' loop.
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(holder.get());
        });
    navcore::Shared_ptr<navcore::Jam_table> table(new navcore::Jam_table);
    // One table of 1,000 entries is published again on every iteration.
    for (uint64_t k = 0; k < 1000; ++k) table->entry(k);
    for (auto _ : state) holder.set(table);
    // The readers are stopped and joined only after the loop, so all 8 read throughout the timed
    // part.
    stop = true;
    for (auto& t : readers) t.join();
}
BENCHMARK(BM_PublishWhileEightRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
