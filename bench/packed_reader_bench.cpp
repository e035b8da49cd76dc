// Decoding costs of the packed record reader: varints (the bulk of every
// map record) and BOCU-1 names converted to UTF-8 (every name shown or
// matched). Figures are per varint and per name ("per_op").
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <utf8.h>

#include "navcore/store2/bocu1.h"
#include "navcore/store2/packed_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_varint(Bytes& out, std::uint32_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(std::uint8_t(v | 0x80));
    out.push_back(std::uint8_t(v));
}

// 4096 varints whose values have `max_bits` significant bits at most,
// spread evenly over the bit lengths (so lengths vary from byte to byte).
Bytes varints(int min_bits, int max_bits, std::size_t& count) {
    std::mt19937 rng(7);
    Bytes out;
    count = 4096;
    for (std::size_t i = 0; i < count; ++i) {
        int bits = min_bits + int(rng() % unsigned(max_bits - min_bits + 1));
        std::uint32_t v = bits == 32 ? rng() : (rng() & ((1u << bits) - 1)) | (1u << (bits - 1));
        put_varint(out, v);
    }
    return out;
}

void per_op(benchmark::State& state, std::size_t ops) {
    state.counters["per_op"] = benchmark::Counter(double(ops), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void BM_ReadVarint(benchmark::State& state) {
    std::size_t count;
    Bytes bytes = varints(int(state.range(0)), int(state.range(1)), count);
    for (auto _ : state) {
        navcore::Packed_reader reader(bytes.data(), bytes.size());
        std::uint32_t sum = 0, v;
        for (std::size_t i = 0; i < count; ++i) {
            reader.read_varint(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    per_op(state, count);
}
// One-byte values (the inline path), coordinate-delta-like 1..3 bytes, and
// full 32-bit values.
BENCHMARK(BM_ReadVarint)->Args({1, 7})->Args({1, 21})->Args({29, 32});

// Cyrillic street names whose BOCU-1 form is exactly 20 bytes.
std::vector<Bytes> cyrillic_names() {
    const char32_t first[] = {0x0410, 0x0411, 0x0412, 0x041B, 0x041C, 0x041D, 0x041F, 0x0421, 0x0422};
    std::mt19937 rng(11);
    std::vector<Bytes> names;
    while (names.size() < 64) {
        std::string utf8;
        utf8::append(first[rng() % 9], std::back_inserter(utf8));
        while (true) {
            Bytes bocu1;
            navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), bocu1);
            if (bocu1.size() == 20) {
                names.push_back(bocu1);
                break;
            }
            if (bocu1.size() > 20) break;
            char32_t c = rng() % 7 == 0 ? U' ' : char32_t(0x0430 + rng() % 32);
            utf8::append(c, std::back_inserter(utf8));
        }
    }
    return names;
}

void BM_Bocu1ToUtf8(benchmark::State& state) {
    std::vector<Bytes> names = cyrillic_names();
    navcore::String text;
    for (auto _ : state) {
        for (const Bytes& name : names) {
            navcore::bocu1_to_utf8(name.data(), name.data() + name.size(), text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    per_op(state, names.size());
}
BENCHMARK(BM_Bocu1ToUtf8);

// The same names read as packed strings (count varint, bytes, decoding).
void BM_ReadString(benchmark::State& state) {
    std::vector<Bytes> names = cyrillic_names();
    Bytes record;
    for (const Bytes& name : names) {
        put_varint(record, std::uint32_t(name.size()));
        record.insert(record.end(), name.begin(), name.end());
    }
    navcore::String text;
    for (auto _ : state) {
        navcore::Packed_reader reader(record.data(), record.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            reader.read_string(text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    per_op(state, names.size());
}
BENCHMARK(BM_ReadString);

}  // namespace
