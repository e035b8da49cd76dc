// The NMEA parser on 1 MB of a receiver's output (GGA, GSA, three GSV and
// RMC per second of a drive), fed in 512-byte reads as a serial reader
// does, with a listener that builds a fix and a satellite list per RMC as a
// position provider does. Reports sentences per second and the engine heap
// allocations per sentence after a warm-up pass (the goal is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/location/LocationUnits.h"

#include "support/heap_allocation_count.h"

namespace {

using namespace zozodi;

// The checksum is the XOR of every byte between '$' and '*', printed as two uppercase hex digits;
// "*XX\r\n" plus its terminator is 6 bytes, within tail's 8.
void appendSentence(std::string& out, const char* body, long& sentences) {
    unsigned sum = 0;
    for (const char* p = body; *p; ++p) sum ^= static_cast<unsigned char>(*p);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    out += '$';
    out += body;
    out += tail;
    ++sentences;
}

// The sentence count travels with the bytes so that rates and allocations can be given per
// sentence.
struct Drive {
    std::string bytes;
    long sentences = 0;
};

const Drive& drive() {
    // Generated once on first use and reused by every iteration, so generation is never timed.
    static const Drive d = [] {
        Drive out;
        char body[160];
        // One pass per simulated second until the text reaches 1 MiB (1,048,576 bytes); the last
        // second is written whole, so the total is slightly above.
        for (int second = 0; out.bytes.size() < (1u << 20); ++second) {
            // The clock starts at 08:00:00; second 3725 gives 9, 2 and 5, i.e. 09:02:05.
            const int hh = 8 + second / 3600 % 12, mm = second / 60 % 60, ss = second % 60;
            // The position moves a little each second; at second 0 the latitude prints as
            // "4807.038", degrees followed by zero-padded minutes.
            const double minutesN = 7.038 + second * 0.0012, minutesE = 31.0 + second * 0.0017;
            std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,48%06.3f,N,011%06.3f,E,1,08,0.9,545.4,M,46.9,M,,",
                          hh, mm, ss, minutesN, minutesE);
            appendSentence(out.bytes, body, out.sentences);
            // GSA and the three GSV sentences (one group of 11 satellites) are identical every
            // second; only GGA and RMC carry time and position.
            appendSentence(out.bytes, "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", out.sentences);
            appendSentence(out.bytes, "GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00",
                           out.sentences);
            appendSentence(out.bytes, "GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00",
                           out.sentences);
            appendSentence(out.bytes, "GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00", out.sentences);
            std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,A,48%06.3f,N,011%06.3f,E,022.4,084.4,230394,003.1,W",
                          hh, mm, ss, minutesN, minutesE);
            appendSentence(out.bytes, body, out.sentences);
        }
        return out;
    }();
    return d;
}

class ProviderLikeListener : public INMEAListener {
public:
    void onNMEAData(const CNMEAData& d) override {
        CLocationFix fix;
        fix.latitude = degreesMinutesToRadians(d.latitude.degrees, d.latitude.minutes);
        fix.longitude = degreesMinutesToRadians(d.longitude.degrees, d.longitude.minutes);
        fix.speed = knotsToMetresPerSecond(d.speedKnots);
        fix.heading = degreesToRadians(d.course);
        fix.horizontalAccuracy = d.hdop * 5.0;
        // The satellite list is built from allocated nodes and released at the end of the call, so
        // after the warm-up pass the nodes come back for reuse.
        CSatelliteInfo* head = allocateSatelliteInfo();
        CSatelliteInfo* last = head;
        // Bounded both by the satellites reported in view and by the fixed capacity of the parsed
        // data.
        for (int i = 1; i < d.satellitesInView && i < CNMEAData::max_satellites; ++i) {
            last->next = allocateSatelliteInfo();
            last = last->next;
            last->prn = d.satellites[i].prn;
        }
        benchmark::DoNotOptimize(fix);
        benchmark::DoNotOptimize(head);
        releaseSatelliteList(head);
        ++fixes;
    }
    long fixes = 0;
};

void parseAll(CNMEAparser& parser, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // Each chunk is the smallest of what remains, 512 bytes and the parser's free space, so
        // the copy never runs past the parser's buffer; feed then commits the n bytes written.
        size_t n = std::min<size_t>({bytes.size() - at, 512, static_cast<size_t>(parser.freeSpace())});
        std::memcpy(parser.writePtr(), bytes.data() + at, n);
        parser.feed(static_cast<int>(n));
        at += n;
    }
}

void BM_ParseOneMegabyte(benchmark::State& state) {
    // Logging is off during the runs so that log output neither costs time nor allocates; default
    // options are restored at the end.
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
    const Drive& d = drive();
    CNMEAparser parser;
    ProviderLikeListener listener;
    parser.setListener(&listener);
    parseAll(parser, d.bytes);  // warm-up: the satellite pool grows here
    long allocations = 0, sentences = 0;
    for (auto _ : state) {
        // Only allocations made during the measured passes are counted, not those of the warm-up.
        const long before = navbench::heap_allocations.load(std::memory_order_relaxed);
        parseAll(parser, d.bytes);
        allocations += navbench::heap_allocations.load(std::memory_order_relaxed) - before;
        sentences += d.sentences;
    }
    state.SetItemsProcessed(sentences);
    state.SetBytesProcessed(static_cast<int64_t>(d.bytes.size()) * state.iterations());
    state.counters["sentences/s"] = benchmark::Counter(double(sentences), benchmark::Counter::kIsRate);
    // Summed over every iteration, so a few allocations in one pass show as a small fraction per
    // sentence.
    state.counters["allocations/sentence"] = double(allocations) / double(sentences);
    state.counters["fixes"] = double(listener.fixes);
    platform::configure_log(platform::Log_options{});
}
BENCHMARK(BM_ParseOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
