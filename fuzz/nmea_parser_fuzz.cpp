// Arbitrary bytes from a GPS receiver, fed to the NMEA parser in arbitrary
// pieces. The parser may drop anything, but never read or write outside its
// buffer and record, never stall a reader (there is always room for more)
// and never hand a listener values that overrun what it sizes by them. The
// listener turns every record into a fix and a satellite list as a position
// provider does.
//
// Input: byte 0 bit 0 sets everySentence, bits 1-4 give the number of
// feed-size bytes that follow (each a feed size, 0 meaning as much as fits,
// used in turn); the rest is the stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/location/LocationUnits.h"

namespace {

using namespace zozodi;

double coordinate(const CNMEACoordinate& c, char positive, char negative) {
    const double angle = degreesMinutesToRadians(c.degrees, c.minutes);
    if (c.hemisphere == positive) return angle;
    if (c.hemisphere == negative) return -angle;
    return 0.0;
}

class ProviderLikeListener : public INMEAListener {
public:
    void onNMEAData(const CNMEAData& d) override {
        CLocationFix fix;
        fix.receiveTime.setUtcNow();
        // Whole seconds; a value no receiver sends gives 0.
        const int seconds = std::isfinite(d.seconds) && d.seconds >= 0.0f && d.seconds < 61.0f
                                ? static_cast<int>(d.seconds)
                                : 0;
        fix.fixTime.set(d.year, d.month, d.day, d.hour, d.minute, seconds);
        fix.latitude = coordinate(d.latitude, 'N', 'S');
        fix.longitude = coordinate(d.longitude, 'E', 'W');
        fix.horizontalAccuracy = d.hdop >= 0.0f ? d.hdop * 5.0 : d.hdop;
        fix.verticalAccuracy = d.vdop >= 0.0f ? d.vdop * 5.0 : d.vdop;
        fix.altitude = d.altitude;
        fix.speed = knotsToMetresPerSecond(d.speedKnots);
        fix.heading = degreesToRadians(d.course);
        sink_ += fix.latitude + fix.longitude + fix.speed + fix.heading;

        // The in-view list: at least one node, at most the record's table.
        CSatelliteInfo* head = allocateSatelliteInfo();
        CSatelliteInfo* last = nullptr;
        const int inView = d.satellitesInView < CNMEAData::max_satellites ? d.satellitesInView
                                                                           : CNMEAData::max_satellites;
        for (int i = 0; i < inView; ++i) {
            CSatelliteInfo* node = last ? allocateSatelliteInfo() : head;
            if (last) last->next = node;
            node->prn = d.satellites[i].prn;
            node->elevation = d.satellites[i].elevation;
            node->azimuth = d.satellites[i].azimuth;
            node->snr = d.satellites[i].snr;
            last = node;
        }
        // A listener's copy of the used PRNs, sized by the channels.
        if (d.prnCount < 0 || d.prnCount > CNMEAData::max_used_prns) std::abort();
        int32_t used[CNMEAData::max_used_prns];
        const int copied = d.satellitesUsed < 0 ? 0 : (d.satellitesUsed < d.prnCount ? d.satellitesUsed : d.prnCount);
        std::memcpy(used, d.usedPrns, sizeof(int32_t) * static_cast<size_t>(copied));
        for (int i = 0; i < copied; ++i) sink_ += used[i];
        for (const CSatelliteInfo* node = head; node; node = node->next) sink_ += node->prn;
        releaseSatelliteList(head);
    }

    double sink() const { return sink_; }

private:
    double sink_ = 0;
};

// Keeps the listener's work from being optimised away.
volatile double g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    ProviderLikeListener listener;
    listener.everySentence = (data[0] & 1) != 0;
    size_t sizeCount = (data[0] >> 1) & 15;
    ++data;
    --size;
    if (sizeCount > size) sizeCount = size;
    const uint8_t* sizes = data;
    data += sizeCount;
    size -= sizeCount;

    CNMEAparser parser;
    parser.setListener(&listener);
    for (size_t next = 0; size > 0; ++next) {
        const int space = parser.freeSpace();
        if (space <= 0) std::abort();  // the reader would stall
        size_t n = size < static_cast<size_t>(space) ? size : static_cast<size_t>(space);
        if (sizeCount > 0 && sizes[next % sizeCount] != 0 && sizes[next % sizeCount] < n) n = sizes[next % sizeCount];
        std::memcpy(parser.writePtr(), data, n);
        parser.feed(static_cast<int>(n));
        data += n;
        size -= n;
    }
    if (parser.freeSpace() <= 0) std::abort();
    g_sink = listener.sink();
    return 0;
}
