#pragma once
// CNMEAData: the last decoded value of every NMEA field the program uses.
// A sentence changes only the members it carries; values of earlier
// sentences stay until a later one replaces them. Narrow members take their
// values by truncation (a GSV PRN above 255 keeps its low 8 bits).
#include <cstdint>

namespace zozodi {

struct CNMEACoordinate {
    int32_t degrees = 0;
    float minutes = 0.0f;
    char hemisphere = 0;  // 'N', 'S', 'E', 'W'; 0 until a sentence names one
};

struct CNMEASatellite {
    uint8_t prn = 0;
    int8_t elevation = 0;  // degrees
    int16_t azimuth = 0;   // degrees
    uint8_t snr = 0;       // dB-Hz
};

struct CNMEAData {
    static constexpr int max_used_prns = 40;
    static constexpr int max_gsv_messages = 10;
    static constexpr int satellites_per_gsv = 4;
    static constexpr int max_satellites = max_gsv_messages * satellites_per_gsv;

    int64_t tick = 0;  // set just before each notification
    uint8_t hour = 0;
    uint8_t minute = 0;
    float seconds = 0.0f;
    CNMEACoordinate latitude;
    CNMEACoordinate longitude;
    int32_t fixQuality = 0;
    int32_t satellitesUsed = 0;
    // How many of the last GSA's PRNs lie in 1-32, 33-64 and 65-96.
    int32_t prnsLow = 0;
    int32_t prnsMid = 0;
    int32_t prnsHigh = 0;
    float hdop = -1.0f;
    float altitude = 0.0f;  // metres
    char altitudeUnit = 'M';
    float geoidSeparation = 0.0f;
    char geoidUnit = 'M';
    int32_t dgpsAge = 0;
    int32_t dgpsStation = 0;
    int32_t status = 'V';
    int32_t gsaMode = 'A';
    int32_t gsaFixType = 1;
    // The first `prnCount` entries are the PRNs of the last GSA.
    int32_t usedPrns[max_used_prns] = {};
    int32_t prnCount = 0;  // 0..40
    float pdop = -1.0f;
    float vdop = -1.0f;
    int32_t satellitesInView = 0;
    // GSV message m fills entries (m - 1) * 4 to (m - 1) * 4 + 3.
    CNMEASatellite satellites[max_satellites];
    float speedKnots = 0.0f;
    float course = 0.0f;  // degrees true
    int8_t day = 0;
    int8_t month = 0;
    int8_t year = 0;  // two digits
    int16_t magneticVariation = 0;  // whole degrees
    char magneticVariationDirection = 0;
    float vtgCourseTrue = 0.0f;
    float vtgCourseMagnetic = 0.0f;
    float vtgSpeedKnots = 0.0f;
    float vtgSpeedKmh = 0.0f;
};

}  // namespace zozodi
