#pragma once
// CNMEAparser: turns the byte stream of a GPS receiver into NMEA 0183
// sentences, checks each checksum, decodes GGA, GLL, GSA, GSV, RMC and VTG
// of the GP talker into one CNMEAData and tells its listener.
//
// The parser neither opens ports nor reads files: its owner writes raw bytes
// at writePtr() (at most freeSpace() of them) and then calls feed() with the
// number written. Sentences are cut in place (fields end where zero bytes
// are written over the commas) and only the unfinished tail of a chunk is
// moved, so parsing allocates nothing.
//
// The bytes are outside input. Garbage between sentences is dropped, and so
// is a sentence whose latitude or longitude lies outside the earth's range
// (as one with a bad checksum: nothing of it is taken and no one is told),
// so that no garbage position reaches the map. A sentence that fills the
// whole buffer without a terminator is dropped too:
// after every feed() there is room for more, so a reader never stalls on a
// full buffer.
//
// One thread at a time feeds a parser; the listener runs on that thread,
// inside feed(), and must not feed the parser itself. The listener may be
// swapped between feeds.
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/location/CNMEAData.h"
#include "zozodi/location/INMEAListener.h"

namespace zozodi {

class CNMEAparser : public CObjectBase {
public:
    static constexpr int buffer_size = 2048;
    static constexpr int max_fields = 100;

    // Stamps CNMEAData::tick; platform::tick_count_ms unless a test hands
    // in its own.
    using Clock = int64_t (*)();

    CNMEAparser();
    explicit CNMEAparser(Clock clock);
    CNMEAparser(const CNMEAparser&) = delete;
    CNMEAparser& operator=(const CNMEAparser&) = delete;

    // Bytes the owner may write at writePtr(); always above 0 between feeds.
    int freeSpace() const;
    char* writePtr();
    // Scans the `n` bytes just written at writePtr() (a larger n is taken as
    // freeSpace(), a negative one as 0).
    void feed(int n);

    // Installs the listener (null: none) and returns the previous one.
    INMEAListener* setListener(INMEAListener* listener);

    // The record as the sentences so far have left it.
    const CNMEAData& data() const { return m_data; }

private:
    // One complete sentence, from the byte after '$' to its zero byte.
    void doParse(char* sentence);
    // Cuts the sentence into fields; false when it is to be dropped (no
    // checksum, a wrong one, more than max_fields fields).
    bool split(char* sentence);
    // False, with nothing taken, for a sentence whose position is out of
    // range.
    bool parseGGA();
    bool parseGLL();
    void parseGSA();
    void parseGSV();
    bool parseRMC();
    void parseVTG();
    void notify(bool everySentenceOnly);

    const char* field(int index) const { return m_fields[index]; }

    char m_buffer[buffer_size];
    char* m_write = m_buffer;
    char* m_lineStart = m_buffer;
    bool m_inSentence = false;
    // Fields the sentence does not carry point at an empty string.
    const char* m_fields[max_fields];
    int m_fieldCount = 0;
    CNMEAData m_data;
    INMEAListener* m_listener = nullptr;
    Clock m_clock;
};

}  // namespace zozodi
