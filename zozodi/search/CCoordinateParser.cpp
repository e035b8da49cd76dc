/*
 * Implements the coordinate recogniser as a state machine. `feed` moves one character on,
 * collecting the current number group in m_Chars, and `completeGroup` turns those characters into
 * a float in m_Groups only when the next group's first character arrives. `parse` replays a whole
 * text from a fresh state. `finish` closes the last group, uses the group count and m_Split to
 * decide how many groups form the latitude, and has `combine` add minutes and seconds to the
 * degrees. An N or S before the second coordinate sets m_Swap, so the two values trade places at
 * the end.
 */
#include "zozodi/search/CCoordinateParser.h"

#include <cmath>

namespace zozodi {

namespace {

bool isDigit(uint32_t ch) { return ch >= '0' && ch <= '9'; }
// Only upper-case hemisphere letters count; a lower-case "n" or "e" leads to the error state.
bool isSign(uint32_t ch) { return ch == '+' || ch == '-' || ch == 'N' || ch == 'S' || ch == 'E' || ch == 'W'; }

// Single precision, as the positions are stored.
constexpr float kMinute = 1.0f / 60.0f;
constexpr float kSecond = 1.0f / 3600.0f;

}  // namespace

void CCoordinateParser::reset() {
    m_State = start;
    clearCharacters();
    clearGroups();
    m_Split = -1;
    m_Swap = 0;
    m_PointSeen = 0;
}

void CCoordinateParser::clearCharacters() {
    m_CharCount = 0;
    for (int32_t& c : m_Chars) c = 0;
}

void CCoordinateParser::clearGroups() {
    m_GroupCount = 0;
    for (int i = 0; i < kMaxGroups; ++i) {
        m_Groups[i] = 0;
        m_Negative[i] = false;
    }
}

bool CCoordinateParser::completeGroup() {
    if (m_GroupCount >= kMaxGroups) return false;
    // The decimal number the characters spell: at most eleven digits, so
    // the digits fit a 64-bit integer and the power of ten a double
    // exactly; the quotient is rounded once to double, then to float.
    bool negative = false;
    int64_t mantissa = 0;
    int decimals = -1;
    for (int i = 0; i < m_CharCount; ++i) {
        const int32_t c = m_Chars[i];
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            decimals = 0;
        } else {
            // Only digits, "-" and "." are ever stored. For example, "-12.5" gives mantissa 125,
            // decimals 1 and scale 10, so the value is -12.5; "55." leaves decimals at 0 and the
            // value at 55.
            mantissa = mantissa * 10 + (c - '0');
            if (decimals >= 0) ++decimals;
        }
    }
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double value = double(mantissa) / scale;
    m_Groups[m_GroupCount] = float(negative ? -value : value);
    m_Negative[m_GroupCount] = negative;
    ++m_GroupCount;
    clearCharacters();
    return true;
}

void CCoordinateParser::store(uint32_t ch) {
    m_Chars[m_CharCount++] = int32_t(ch);
}

void CCoordinateParser::feed(uint32_t ch) {
    int32_t next = error;
    switch (m_State) {
        case start:
            m_PointSeen = 0;
            if (isDigit(ch))
                next = inNumber;
            else if (isSign(ch))
                next = afterSign;
            break;
        case inNumber:
            if (isDigit(ch)) {
                // Before the point, a group takes at most three digits, not counting a leading
                // minus: "-123" is accepted and a fourth digit fails. After the point, only the
                // twelve-character limit applies.
                const int held = m_CharCount - (m_CharCount > 0 && m_Chars[0] == '-' ? 1 : 0);
                if (!((!m_PointSeen && held > 2) || m_CharCount >= kMaxChars)) next = inNumber;
            } else if (ch == ' ') {
                next = betweenGroups;
            } else if (ch == '.' && !m_PointSeen) {
                m_PointSeen = 1;
                next = afterPoint;
            }
            break;
        case afterPoint:
            if (isDigit(ch))
                next = inNumber;
            else if (ch == ' ')
                next = betweenGroups;
            break;
        case afterSign:
            if (isDigit(ch)) next = inNumber;
            break;
        case betweenGroups:
            if (isDigit(ch)) {
                // This state clears the flag below, so it survives only one space: "55.7 37"
                // splits after the first group, but "55.7  37" does not.
                const bool hadPoint = m_PointSeen != 0;
                if (completeGroup()) {
                    // A point in the group just ended, one space before
                    // this digit: the second coordinate begins here.
                    if (hadPoint) m_Split = int8_t(m_GroupCount);
                    next = inNumber;
                }
            } else if (isSign(ch)) {
                // Only one sign may start a later group. Once m_Split is set, whether by a sign or
                // by a point, another sign leads to the error state, as does a seventh group.
                if (completeGroup() && m_Split == -1) {
                    m_Split = int8_t(m_GroupCount);
                    // An N or S here means the latitude comes second. "E37.6173 N55.7558" gives
                    // groups 37.6173 and 55.7558 with split 1, and finish swaps them into latitude
                    // 55.7558 and longitude 37.6173.
                    m_Swap = ch == 'N' || ch == 'S';
                    next = afterSign;
                }
            } else if (ch == ' ') {
                next = betweenGroups;
            }
            m_PointSeen = 0;
            break;
        default:
            return;
    }
    // A group holds at most twelve characters: one more is not a position.
    const bool stores = next == inNumber || next == afterPoint ||
                        (next == afterSign && (ch == '-' || ch == 'S' || ch == 'W'));
    if (stores && m_CharCount >= kMaxChars) next = error;
    m_State = next;
    if (!stores || next == error) return;
    // S and W are stored as a minus; "+", N and E store nothing and so leave the value positive.
    store(next == afterSign ? uint32_t('-') : ch);
}

bool CCoordinateParser::parse(const char* text) {
    clearCharacters();
    clearGroups();
    m_Split = -1;
    m_State = start;
    m_Swap = 0;
    m_PointSeen = 0;
    if (!text) return true;
    for (const char* p = text; *p && m_State != error; ++p)
        feed(uint32_t(int32_t(static_cast<signed char>(*p))));
    return m_State != error;
}

bool CCoordinateParser::combine(int first, int count, float& value) const {
    const float degrees = m_Groups[first];
    float minutes = 0, seconds = 0;
    if (count >= 2) minutes = m_Groups[first + 1];
    if (count >= 3) seconds = m_Groups[first + 2];
    for (int i = 1; i < count; ++i) {
        const float part = m_Groups[first + i];
        // Minutes and seconds must carry no sign and be below 60. Only m_Negative of the degrees
        // group sets the sign, so "-0 30" gives -0.5.
        if (m_Negative[first + i] || !(part >= 0 && part < 60)) return false;
    }
    if (count == 1) {
        value = degrees;
        return true;
    }
    // For "S33 52 10": -(33 + 52/60 + 10/3600), about -33.8694.
    const float magnitude = std::fabs(degrees) + minutes * kMinute + seconds * kSecond;
    value = m_Negative[first] ? -magnitude : magnitude;
    return true;
}

bool CCoordinateParser::finish(float& latitude, float& longitude) {
    latitude = 0;
    longitude = 0;
    if (m_State == error) return false;
    if (m_CharCount > 0 && !completeGroup()) {
        m_State = error;
        return false;
    }
    // How many groups each coordinate takes, by the count and the split.
    int latGroups = 0;
    switch (m_GroupCount) {
        case 2: latGroups = 1; break;
        // With no split, "55 45 37.6" takes two groups for the latitude, giving 55.75 and 37.6.
        // Split 1 means a decimal latitude followed by the longitude's degrees and minutes. Any
        // other split cannot be divided, and the text is rejected.
        case 3: latGroups = m_Split == 1 ? 1 : (m_Split == -1 || m_Split == 2) ? 2 : 0; break;
        case 4:
            latGroups = m_Split == 1 ? 1 : m_Split == 3 ? 3 : (m_Split == -1 || m_Split == 2) ? 2 : 0;
            break;
        case 5: latGroups = (m_Split == -1 || m_Split == 3) ? 3 : m_Split == 2 ? 2 : 0; break;
        case 6: latGroups = 3; break;
        default: break;
    }
    if (latGroups == 0) return false;
    if (!combine(0, latGroups, latitude) || !combine(latGroups, m_GroupCount - latGroups, longitude)) return false;
    if (m_Swap) {
        const float t = latitude;
        latitude = longitude;
        longitude = t;
    }
    // The bounds are exclusive, so a latitude of exactly 90 or a longitude of exactly 180 is
    // rejected.
    return latitude > -90 && latitude < 90 && longitude > -180 && longitude < 180;
}

}  // namespace zozodi
