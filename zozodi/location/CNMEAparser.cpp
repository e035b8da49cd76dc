#include "zozodi/location/CNMEAparser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/log.h"

namespace zozodi {

namespace {

const char empty_field[] = "";

bool isOneChar(const char* text) { return text[0] != '\0' && text[1] == '\0'; }

// The C library's reading of at most `count` characters of `text` (the
// fixed-width parts of times, dates and coordinates). Never reads past the
// field's terminator.
int leadingInt(const char* text, size_t count) {
    char part[8] = {};
    size_t n = strnlen(text, count);
    std::memcpy(part, text, std::min(n, sizeof part - 1));
    return std::atoi(part);
}

float toFloat(const char* text) { return static_cast<float>(std::atof(text)); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The checksum after '*': hex digits up to the first other character. Any
// value beyond one byte can never match, so it is held at 0x100.
unsigned readChecksum(const char* text) {
    unsigned value = 0;
    for (int digit; (digit = hexDigit(*text)) >= 0; ++text) {
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFF) return 0x100;
    }
    return value;
}

// hhmmss.sss; taken only when longer than five characters.
void readTime(const char* text, CNMEAData& data) {
    if (std::strlen(text) <= 5) return;
    data.hour = static_cast<uint8_t>(leadingInt(text, 2));
    data.minute = static_cast<uint8_t>(leadingInt(text + 2, 2));
    data.seconds = toFloat(text + 4);
}

// A coordinate ddmm.mmm (latitude, 2 degree digits) or dddmm.mmm (longitude,
// 3). An empty value keeps the previous coordinate; a value no longer than
// its degree digits is whole degrees.
void readCoordinate(const char* value, const char* hemisphere, size_t degreeDigits,
                    CNMEACoordinate& coordinate) {
    if (value[0] == '\0') return;
    coordinate.degrees = leadingInt(value, degreeDigits);
    coordinate.minutes = std::strlen(value) > degreeDigits ? toFloat(value + degreeDigits) : 0.0f;
    if (isOneChar(hemisphere)) coordinate.hemisphere = hemisphere[0];
}

// Whether a coordinate field may be taken: empty (the previous one stays),
// or degrees and minutes that make an angle of at most `maxDegrees` (90 for
// a latitude, 180 for a longitude), minutes below 60. A receiver's garbage
// ("99999.9999") would otherwise reach the map as a position far outside
// the earth.
bool coordinateInRange(const char* value, size_t degreeDigits, int maxDegrees) {
    if (value[0] == '\0') return true;
    const int degrees = leadingInt(value, degreeDigits);
    const float minutes = std::strlen(value) > degreeDigits ? toFloat(value + degreeDigits) : 0.0f;
    if (degrees < 0 || !(minutes >= 0.0f && minutes < 60.0f)) return false;
    return degrees < maxDegrees || (degrees == maxDegrees && minutes == 0.0f);
}

bool positionInRange(const char* latitude, const char* longitude) {
    return coordinateInRange(latitude, 2, 90) && coordinateInRange(longitude, 3, 180);
}

bool outOfRange() {
    platform::log_printf("CNMEAparser::doParse: position out of range");
    return false;
}

void readChar(const char* text, char& member) {
    if (isOneChar(text)) member = text[0];
}
void readChar(const char* text, int32_t& member) {
    if (isOneChar(text)) member = text[0];
}

}  // namespace

CNMEAparser::CNMEAparser() : CNMEAparser(&platform::tick_count_ms) {}

CNMEAparser::CNMEAparser(Clock clock) : m_clock(clock) {
    std::fill(std::begin(m_fields), std::end(m_fields), empty_field);
}

int CNMEAparser::freeSpace() const { return static_cast<int>(m_buffer + buffer_size - m_write); }

char* CNMEAparser::writePtr() { return m_write; }

INMEAListener* CNMEAparser::setListener(INMEAListener* listener) {
    INMEAListener* previous = m_listener;
    m_listener = listener;
    return previous;
}

void CNMEAparser::feed(int n) {
    n = std::clamp(n, 0, freeSpace());
    char* const end = m_write + n;
    for (char* p = m_write; p < end; ++p) {
        const char c = *p;
        if (c == '$') {
            // A '$' inside a sentence abandons it and starts the next.
            m_inSentence = true;
            m_lineStart = p;
        } else if (m_inSentence && (c == '\r' || c == '\n')) {
            *p = '\0';
            m_inSentence = false;
            doParse(m_lineStart + 1);
        }
    }
    // Keep only the unfinished sentence, at the buffer's start. Bytes outside
    // a sentence are dropped (the LF of a CR LF cut between two feeds among
    // them), and so is a sentence that has filled the whole buffer without a
    // terminator: scanning starts again at the next '$'.
    const ptrdiff_t tail = m_inSentence ? end - m_lineStart : 0;
    if (tail <= 0 || tail >= buffer_size) {
        m_inSentence = false;
        m_write = m_lineStart = m_buffer;
        return;
    }
    if (m_lineStart != m_buffer) std::memmove(m_buffer, m_lineStart, static_cast<size_t>(tail));
    m_lineStart = m_buffer;
    m_write = m_buffer + tail;
}

bool CNMEAparser::split(char* sentence) {
    std::fill(std::begin(m_fields), std::end(m_fields), empty_field);
    m_fields[0] = sentence;
    m_fieldCount = 0;
    uint8_t sum = 0;
    for (char* p = sentence; *p; ++p) {
        if (*p == '*') {
            *p = '\0';
            ++m_fieldCount;
            return readChecksum(p + 1) == sum;
        }
        sum ^= static_cast<uint8_t>(*p);
        if (*p == ',') {
            *p = '\0';
            if (++m_fieldCount == max_fields) return false;
            m_fields[m_fieldCount] = p + 1;
        }
    }
    return false;  // no checksum
}

void CNMEAparser::doParse(char* sentence) {
    platform::log_printf("CNMEAparser::doParse: %s", sentence);
    if (!split(sentence)) return;

    const char* id = field(0);
    if (id[0] != 'G' || id[1] != 'P') {
        platform::log_printf("CNMEAparser::doParse: Ok");
        return;
    }
    const char* type = id + 2;
    if (std::strncmp(type, "GSA", 3) == 0) {
        parseGSA();
        notify(true);
    } else if (std::strncmp(type, "GSV", 3) == 0) {
        parseGSV();
        notify(true);
    } else if (std::strncmp(type, "GGA", 3) == 0) {
        if (parseGGA()) notify(true);
    } else if (std::strncmp(type, "GLL", 3) == 0) {
        if (parseGLL()) notify(true);
    } else if (std::strncmp(type, "RMC", 3) == 0) {
        if (parseRMC()) notify(false);
    } else if (std::strncmp(type, "VTG", 3) == 0) {
        parseVTG();
        notify(true);
    } else {
        platform::log_printf("CNMEAparser::doParse: NotSupportedMessage");
        platform::log_printf("CNMEAparser::doParse: Ok");
    }
}

void CNMEAparser::notify(bool everySentenceOnly) {
    if (!m_listener || (everySentenceOnly && !m_listener->everySentence)) return;
    m_data.tick = m_clock();
    m_listener->onNMEAData(m_data);
}

bool CNMEAparser::parseGGA() {
    if (!positionInRange(field(2), field(4))) return outOfRange();
    readTime(field(1), m_data);
    readCoordinate(field(2), field(3), 2, m_data.latitude);
    readCoordinate(field(4), field(5), 3, m_data.longitude);
    if (isOneChar(field(6))) m_data.fixQuality = std::atoi(field(6));
    m_data.satellitesUsed = std::atoi(field(7));
    m_data.hdop = toFloat(field(8));
    m_data.altitude = toFloat(field(9));
    readChar(field(10), m_data.altitudeUnit);
    m_data.geoidSeparation = toFloat(field(11));
    readChar(field(12), m_data.geoidUnit);
    m_data.dgpsAge = std::atoi(field(13));
    m_data.dgpsStation = std::atoi(field(14));
    return true;
}

bool CNMEAparser::parseGLL() {
    if (!positionInRange(field(1), field(3))) return outOfRange();
    readCoordinate(field(1), field(2), 2, m_data.latitude);
    readCoordinate(field(3), field(4), 3, m_data.longitude);
    readTime(field(5), m_data);
    readChar(field(6), m_data.status);
    return true;
}

void CNMEAparser::parseGSA() {
    readChar(field(1), m_data.gsaMode);
    if (isOneChar(field(2))) m_data.gsaFixType = std::atoi(field(2));
    // Mode, fix type, the PRN fields and three DOPs: a standard sentence
    // has 12 PRN fields. Every PRN field counts; the record keeps 40.
    const int prnFields = std::max(0, m_fieldCount - 6);
    m_data.prnsLow = m_data.prnsMid = m_data.prnsHigh = 0;
    for (int i = 0; i < prnFields; ++i) {
        const int prn = std::atoi(field(3 + i));
        if (i < CNMEAData::max_used_prns) m_data.usedPrns[i] = prn;
        if (prn >= 1 && prn <= 32) {
            ++m_data.prnsLow;
        } else if (prn >= 33 && prn <= 64) {
            ++m_data.prnsMid;
        } else if (prn >= 65 && prn <= 96) {
            ++m_data.prnsHigh;
        }
    }
    m_data.prnCount = std::min(prnFields, CNMEAData::max_used_prns);
    m_data.pdop = toFloat(field(3 + prnFields));
    m_data.hdop = toFloat(field(4 + prnFields));
    m_data.vdop = toFloat(field(5 + prnFields));
}

void CNMEAparser::parseGSV() {
    // Field 1, the number of messages, is not needed.
    const int message = std::atoi(field(2));
    m_data.satellitesInView = std::atoi(field(3));
    // Messages 1 to 10 fill the table's 40 entries; others fill nothing.
    if (message < 1 || message > CNMEAData::max_gsv_messages) return;
    for (int i = 0; i < CNMEAData::satellites_per_gsv; ++i) {
        const int index = (message - 1) * CNMEAData::satellites_per_gsv + i;
        if (index >= m_data.satellitesInView) break;
        CNMEASatellite& satellite = m_data.satellites[index];
        satellite.prn = static_cast<uint8_t>(std::atoi(field(4 + 4 * i)));
        satellite.elevation = static_cast<int8_t>(std::atoi(field(5 + 4 * i)));
        satellite.azimuth = static_cast<int16_t>(std::atoi(field(6 + 4 * i)));
        satellite.snr = static_cast<uint8_t>(std::atoi(field(7 + 4 * i)));
    }
}

bool CNMEAparser::parseRMC() {
    if (!positionInRange(field(3), field(5))) return outOfRange();
    readTime(field(1), m_data);
    readChar(field(2), m_data.status);
    readCoordinate(field(3), field(4), 2, m_data.latitude);
    readCoordinate(field(5), field(6), 3, m_data.longitude);
    m_data.speedKnots = toFloat(field(7));
    m_data.course = toFloat(field(8));
    const char* date = field(9);
    if (std::strlen(date) == 6) {
        m_data.day = static_cast<int8_t>(leadingInt(date, 2));
        m_data.month = static_cast<int8_t>(leadingInt(date + 2, 2));
        m_data.year = static_cast<int8_t>(leadingInt(date + 4, 2));
    }
    m_data.magneticVariation = static_cast<int16_t>(std::atoi(field(10)));
    readChar(field(11), m_data.magneticVariationDirection);
    return true;
}

void CNMEAparser::parseVTG() {
    m_data.vtgCourseTrue = toFloat(field(1));
    m_data.vtgCourseMagnetic = toFloat(field(3));
    m_data.vtgSpeedKnots = toFloat(field(5));
    m_data.vtgSpeedKmh = toFloat(field(7));
}

}  // namespace zozodi
