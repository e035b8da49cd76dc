#pragma once
// Recognises a geographic position typed as text: latitude and longitude in
// decimal degrees, degrees and minutes, or degrees, minutes and seconds,
// with signs ("+", "-") or hemisphere letters ("N", "S", "E", "W", upper
// case) before the numbers and single spaces between the number groups.
// "55.7558 37.6173", "S33 52 10 E151 12 30", "E37.6173 N55.7558".
//
// A character-driven machine fed one character at a time while the user
// types, so that the input page knows at once whether the text can still be
// a position; `finish` turns the groups into degrees. A plain value: no
// allocation, no lock.
#include <cstdint>

namespace zozodi {

class CCoordinateParser {
public:
    enum State : int32_t { start = 0, inNumber = 1, afterPoint = 2, afterSign = 3, betweenGroups = 4, error = 5 };
    static constexpr int kMaxChars = 12;
    static constexpr int kMaxGroups = 6;

    CCoordinateParser() { reset(); }

    void reset();
    // Drops the group being typed.
    void clearCharacters();
    // Drops the completed groups.
    void clearGroups();
    // One character (a code point; every byte of a multi-byte character
    // leads to the error state).
    void feed(uint32_t ch);
    // The whole text from the start (a null text is an empty one); false
    // when it cannot be a position. Stops at the first byte that fails.
    bool parse(const char* text);
    // The position in degrees, north and east positive; false for a text
    // that is not a complete position in range. Completes the group being
    // typed: called once after a parse.
    bool finish(float& latitude, float& longitude);

    State state() const { return State(m_State); }
    void setState(State state) { m_State = state; }
    int groupCount() const { return m_GroupCount; }
    int split() const { return m_Split; }
    void clearSplit() {
        m_Split = -1;
        m_Swap = 0;
    }

private:
    bool completeGroup();
    void store(uint32_t ch);
    // Degrees, minutes and seconds of groups [first, first + count).
    bool combine(int first, int count, float& value) const;

    int32_t m_State = start;
    uint8_t m_CharCount = 0;
    uint8_t m_GroupCount = 0;
    int8_t m_Split = -1;
    uint8_t m_Swap = 0;
    uint8_t m_PointSeen = 0;
    int32_t m_Chars[kMaxChars] = {};
    float m_Groups[kMaxGroups] = {};
    // A group written with a minus sign: it keeps the sign of "-0".
    bool m_Negative[kMaxGroups] = {};
};

}  // namespace zozodi
