// The NMEA sentence parser: sentence framing over arbitrary feeds, checksums,
// the six decoded sentences, who is told when, and hostile input (tables
// overrun by message numbers and field counts, short coordinates, streams
// that would fill the buffer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/location/CNMEAparser.h"

namespace zozodi {
namespace {

// Every record the parser builds takes its tick from this clock; the void RMC case below expects
// the tick to be exactly 5000.
int64_t fixedClock() { return 5000; }

// "$body*hh\r\n" with the body's checksum.
std::string nmea(std::string_view body, bool lowerHex = false) {
    // The checksum is the XOR of every byte between '$' and '*'. For the body "AB" that is 0x41 ^
    // 0x42 = 0x03, written "*03". The cast keeps bytes above 127 from sign-extending into the sum,
    // so the sum stays within 0..255 and two hex digits always suffice.
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    // tail needs six bytes: '*', two digits, CR, LF and the terminator. The lower-case form lets a
    // case check that the parser reads hex digits in either case.
    std::snprintf(tail, sizeof tail, lowerHex ? "*%02x\r\n" : "*%02X\r\n", sum);
    return "$" + std::string(body) + tail;
}

// Counts notifications and keeps a copy of the last record handed over, so a case can compare what
// the listener saw with parser.data().
struct Recorder : INMEAListener {
    // The parser reads everySentence. With false only RMC notifies, as the first case below shows.
    // With true every accepted sentence notifies.
    explicit Recorder(bool every) { everySentence = every; }
    void onNMEAData(const CNMEAData& data) override {
        ++calls;
        last = data;
    }
    int calls = 0;
    CNMEAData last;
};

// Writes the bytes as a reader does: never more than freeSpace() at a time,
// and cut further by `chunks` (cycled; empty: as much as fits).
void feedBytes(CNMEAparser& parser, std::string_view bytes, const std::vector<size_t>& chunks = {}) {
    // next walks `chunks` round and round. With {3}, ten bytes and ample space, the writes are 3,
    // 3, 3 and 1.
    size_t next = 0;
    while (!bytes.empty()) {
        // Asked again each round, because each feed can change the room that is left.
        const int space = parser.freeSpace();
        ASSERT_GT(space, 0) << "the reader would stall";
        size_t n = std::min(bytes.size(), static_cast<size_t>(space));
        if (!chunks.empty()) n = std::min(n, chunks[next++ % chunks.size()]);
        // Bytes go straight into the parser's own buffer at writePtr(). feed(n) then tells the
        // parser how many bytes were added, so the copy must come first.
        std::memcpy(parser.writePtr(), bytes.data(), n);
        parser.feed(static_cast<int>(n));
        bytes.remove_prefix(n);
    }
    // After the whole input the buffer must still have room, as a reader needs for its next read.
    ASSERT_GT(parser.freeSpace(), 0);
}

// Renders every field of the record into one line, so two records compare with a single EXPECT_EQ
// and a mismatch shows which field moved. Byte-sized fields go through int() so they print as
// numbers, zero included, rather than as characters.
std::string describe(const CNMEAData& d) {
    std::ostringstream out;
    auto coordinate = [&](const CNMEACoordinate& c) {
        out << c.degrees << ' ' << c.minutes << ' ' << int(c.hemisphere) << " | ";
    };
    out << d.tick << ' ' << int(d.hour) << ':' << int(d.minute) << ':' << d.seconds << " | ";
    coordinate(d.latitude);
    coordinate(d.longitude);
    out << d.fixQuality << ' ' << d.satellitesUsed << ' ' << d.prnsLow << ' ' << d.prnsMid << ' '
        << d.prnsHigh << ' ' << d.hdop << ' ' << d.altitude << ' ' << d.altitudeUnit << ' '
        << d.geoidSeparation << ' ' << d.geoidUnit << ' ' << d.dgpsAge << ' ' << d.dgpsStation << ' '
        << d.status << ' ' << d.gsaMode << ' ' << d.gsaFixType << " | prns";
    // Only the first prnCount entries are printed, so leftovers past the count do not change the
    // text.
    for (int i = 0; i < d.prnCount; ++i) out << ' ' << d.usedPrns[i];
    out << " | " << d.prnCount << ' ' << d.pdop << ' ' << d.vdop << ' ' << d.satellitesInView << " | sats";
    // All slots are printed, empty ones as 0/0/0/0, so a satellite written to the wrong slot
    // shows.
    for (const CNMEASatellite& s : d.satellites)
        out << ' ' << int(s.prn) << '/' << int(s.elevation) << '/' << s.azimuth << '/' << int(s.snr);
    out << " | " << d.speedKnots << ' ' << d.course << ' ' << int(d.day) << '.' << int(d.month) << '.'
        << int(d.year) << ' ' << d.magneticVariation << ' ' << int(d.magneticVariationDirection) << ' '
        << d.vtgCourseTrue << ' ' << d.vtgCourseMagnetic << ' ' << d.vtgSpeedKnots << ' ' << d.vtgSpeedKmh;
    return out.str();
}

// True when no GSV sentence wrote any slot, that is, every slot is still all zero.
bool noSatellites(const CNMEAData& d) {
    return std::all_of(std::begin(d.satellites), std::end(d.satellites), [](const CNMEASatellite& s) {
        return s.prn == 0 && s.elevation == 0 && s.azimuth == 0 && s.snr == 0;
    });
}

// Known-good sentences with literal checksums, reused by several tests. rmcVoid carries time
// 12:35:20 and date 01.03.11 but no position.
const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string gsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
const std::string rmcVoid = "$GPRMC,123520,V,,,,,,,010311,,,N*56\r\n";

// The parser's log lines are not what these tests look at.
class NmeaParser : public ::testing::Test {
protected:
    // Logging is switched off for the test, and TearDown brings back the earlier options so other
    // tests log as before.
    void SetUp() override {
        saved_ = platform::log_options();
        platform::Log_options quiet = saved_;
        quiet.enabled = false;
        platform::configure_log(quiet);
    }
    void TearDown() override { platform::configure_log(saved_); }

private:
    platform::Log_options saved_;
};

// One scenario: `before` sets up the record and `input` is what is judged. check may be null.
struct ParseCase {
    const char* name;
    std::string before;  // fed first; its notifications are not counted
    std::string input;
    bool everySentence;
    int calls;             // notifications of `input`
    bool changesNothing;   // the record after `input` is the record after `before`
    std::function<void(const CNMEAData&)> check;
};

TEST_F(NmeaParser, DecodesSentencesAndNotifiesAsAsked) {
    // The address counts as a field. "GPVTG" plus 99 values makes 100 fields, which are taken; one
    // more value makes 101, and the sentence is dropped whole.
    std::string hundredFields = "GPVTG";
    for (int i = 0; i < 99; ++i) hundredFields += ",1";
    const std::string hundredAndOne = hundredFields + ",1";

    // Each case runs on a fresh parser. Sentences from the GN or GL talkers, a GP sentence the
    // parser does not decode (ZDA), and sentences with a wrong or missing checksum are neither
    // notified nor recorded, even with everySentence set.
    const ParseCase cases[] = {
        {"GGA accepted, only RMC notifies by default", "", gga, false, 0, false,
         [](const CNMEAData& d) {
             // Time "123519" splits as 12:35:19. Latitude "4807.038" takes two digits of degrees
             // and the rest as minutes (48, 7.038); longitude "01131.000" takes three digits (11,
             // 31.0). The empty DGPS age field reads as 0.
             EXPECT_EQ(d.hour, 12);
             EXPECT_EQ(d.minute, 35);
             EXPECT_FLOAT_EQ(d.seconds, 19.0f);
             EXPECT_EQ(d.latitude.degrees, 48);
             EXPECT_FLOAT_EQ(d.latitude.minutes, 7.038f);
             EXPECT_EQ(d.latitude.hemisphere, 'N');
             EXPECT_EQ(d.longitude.degrees, 11);
             EXPECT_FLOAT_EQ(d.longitude.minutes, 31.0f);
             EXPECT_EQ(d.longitude.hemisphere, 'E');
             EXPECT_EQ(d.fixQuality, 1);
             EXPECT_EQ(d.satellitesUsed, 8);
             EXPECT_FLOAT_EQ(d.hdop, 0.9f);
             EXPECT_FLOAT_EQ(d.altitude, 545.4f);
             EXPECT_EQ(d.altitudeUnit, 'M');
             EXPECT_FLOAT_EQ(d.geoidSeparation, 46.9f);
             EXPECT_EQ(d.dgpsAge, 0);
         }},
        {"GGA with a wrong checksum", "", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n",
         true, 0, true, nullptr},
        {"GGA without a checksum", "", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", true,
         0, true, nullptr},
        {"void RMC keeps the position", gga + nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         rmcVoid, false, 1, false,
         [](const CNMEAData& d) {
             // Before this, a GGA and an active RMC set the record. The void RMC's empty position
             // fields leave latitude and longitude as they were. Its empty speed, course and
             // variation fields read as 0, and date 010311 gives 1.3.11.
             EXPECT_EQ(d.latitude.degrees, 48);
             EXPECT_FLOAT_EQ(d.latitude.minutes, 7.038f);
             EXPECT_EQ(d.longitude.degrees, 11);
             EXPECT_EQ(d.longitude.hemisphere, 'E');
             EXPECT_EQ(d.speedKnots, 0.0f);
             EXPECT_EQ(d.course, 0.0f);
             EXPECT_EQ(d.day, 1);
             EXPECT_EQ(d.month, 3);
             EXPECT_EQ(d.year, 11);
             EXPECT_EQ(d.status, 'V');
             EXPECT_EQ(d.seconds, 20.0f);
             EXPECT_EQ(d.magneticVariation, 0);
             EXPECT_EQ(d.tick, 5000);
         }},
        {"GN talker", "", nmea("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), true, 0, true,
         nullptr},
        {"GL talker", "", nmea("GLGSV,1,1,01,65,40,083,46"), true, 0, true, nullptr},
        {"unknown GP sentence", "", nmea("GPZDA,201530.00,04,07,2002,00,00"), true, 0, true, nullptr},
        {"GSV message 3 of 9 in view", "", nmea("GPGSV,3,3,09,27,40,083,46,28,11,200,33,29,05,310,20,30,77,045,50"),
         true, 1, false,
         [](const CNMEAData& d) {
             // Message 3 puts its first satellite in slot (3 - 1) * 4 = 8. With nine in view,
             // slots 9 to 11 lie past the count, so the other three satellites in the sentence are
             // not stored and only slot 8 is filled.
             EXPECT_EQ(d.satellitesInView, 9);
             const CNMEASatellite& s = d.satellites[8];
             EXPECT_EQ(s.prn, 27);
             EXPECT_EQ(s.elevation, 40);
             EXPECT_EQ(s.azimuth, 83);
             EXPECT_EQ(s.snr, 46);
             for (int i = 0; i < CNMEAData::max_satellites; ++i) {
                 if (i != 8) {
                     EXPECT_EQ(d.satellites[i].prn, 0) << i;
                 }
             }
         }},
        {"GSA", "", gsa, true, 1, false,
         [](const CNMEAData& d) {
             // Twelve PRN fields follow mode and fix type, with empty ones stored as 0, so
             // prnCount is 12 however many are blank. PRNs 4, 5, 9, 12 and 24 all fall in the low
             // band (1..31), giving prnsLow 5. The last three fields are PDOP, HDOP and VDOP.
             EXPECT_EQ(d.gsaMode, 'A');
             EXPECT_EQ(d.gsaFixType, 3);
             EXPECT_EQ(d.prnCount, 12);
             EXPECT_EQ(d.prnsLow, 5);
             EXPECT_EQ(d.prnsMid, 0);
             const int32_t prns[12] = {4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0};
             for (int i = 0; i < 12; ++i) EXPECT_EQ(d.usedPrns[i], prns[i]) << i;
             EXPECT_FLOAT_EQ(d.pdop, 2.5f);
             EXPECT_FLOAT_EQ(d.hdop, 1.3f);
             EXPECT_FLOAT_EQ(d.vdop, 2.1f);
         }},
        {"GLL with a lower-case checksum", "", nmea("GPGLL,4916.45,S,12311.12,W,225444,A", true), true, 1, false,
         [](const CNMEAData& d) {
             // The checksum is written in lower-case hex and still matches. Longitude "12311.12"
             // gives 123 degrees, and time "225444" gives 22:54.
             EXPECT_EQ(d.latitude.degrees, 49);
             EXPECT_FLOAT_EQ(d.latitude.minutes, 16.45f);
             EXPECT_EQ(d.latitude.hemisphere, 'S');
             EXPECT_EQ(d.longitude.degrees, 123);
             EXPECT_EQ(d.longitude.hemisphere, 'W');
             EXPECT_EQ(d.hour, 22);
             EXPECT_EQ(d.minute, 54);
             EXPECT_EQ(d.status, 'A');
         }},
        {"VTG", "", nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), true, 1, false,
         [](const CNMEAData& d) {
             // Each value is followed by its unit letter (T, M, N, K), so the four numbers sit in
             // every other field.
             EXPECT_FLOAT_EQ(d.vtgCourseTrue, 54.7f);
             EXPECT_FLOAT_EQ(d.vtgCourseMagnetic, 34.4f);
             EXPECT_FLOAT_EQ(d.vtgSpeedKnots, 5.5f);
             EXPECT_FLOAT_EQ(d.vtgSpeedKmh, 10.2f);
         }},
        {"a '$' inside a sentence starts the next", "",
         "$GPGGA,123519,4807.0" + nmea("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"), false, 1,
         false,
         [](const CNMEAData& d) {
             // The partial GGA is abandoned when the '$' arrives and decodes nothing, so
             // fixQuality stays 0. The RMC decodes in full: date 191194 gives 19.11.94, and
             // variation "020.3" is held as 20.
             EXPECT_EQ(d.hour, 22);
             EXPECT_EQ(d.latitude.degrees, 49);
             EXPECT_EQ(d.longitude.degrees, 123);
             EXPECT_FLOAT_EQ(d.speedKnots, 0.5f);
             EXPECT_FLOAT_EQ(d.course, 54.7f);
             EXPECT_EQ(d.day, 19);
             EXPECT_EQ(d.month, 11);
             EXPECT_EQ(d.year, 94);
             EXPECT_EQ(d.magneticVariation, 20);
             EXPECT_EQ(d.magneticVariationDirection, 'E');
             EXPECT_EQ(d.fixQuality, 0);
         }},
        {"100 fields", "", nmea(hundredFields), true, 1, false,
         [](const CNMEAData& d) { EXPECT_EQ(d.vtgSpeedKmh, 1.0f); }},
        {"101 fields", "", nmea(hundredAndOne), true, 0, true, nullptr},
    };
    // Each case gets its own parser, held by a CRefPtr, and a listener with the case's
    // everySentence.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRefPtr<CNMEAparser> parser(new CNMEAparser(&fixedClock));
        Recorder recorder(c.everySentence);
        // setListener returns the listener it replaces: none on a fresh parser, and the recorder
        // at the end of the case.
        EXPECT_EQ(parser->setListener(&recorder), nullptr);
        feedBytes(*parser, c.before);
        const std::string before = describe(parser->data());
        // Notifications from `before` are dropped, so only those of `input` are compared with
        // c.calls.
        recorder.calls = 0;
        feedBytes(*parser, c.input);
        EXPECT_EQ(recorder.calls, c.calls);
        if (c.calls > 0) {
            // The listener's copy must equal the parser's record, so the listener sees the record
            // already updated.
            EXPECT_EQ(describe(recorder.last), describe(parser->data()));
        }
        if (c.changesNothing) {
            // describe covers every field, so a rejected sentence must leave no trace at all.
            EXPECT_EQ(describe(parser->data()), before);
        }
        if (c.check) c.check(parser->data());
        EXPECT_EQ(parser->setListener(nullptr), &recorder);
    }
}

TEST_F(NmeaParser, ASentenceIsDecodedWhenItsTerminatorArrives) {
    CNMEAparser parser(&fixedClock);
    Recorder recorder(true);
    parser.setListener(&recorder);
    // Half of the GGA leaves the sentence unterminated, so there is no call and hour is still 0.
    const size_t half = gga.size() / 2;
    feedBytes(parser, std::string_view(gga).substr(0, half));
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(parser.data().hour, 0);
    // This feeds everything up to and including the CR. The CR alone ends the sentence, and it is
    // decoded at once.
    feedBytes(parser, std::string_view(gga).substr(half, gga.size() - half - 1));  // up to the CR
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(parser.data().hour, 12);
    // The LF right after that CR gives no second notification.
    feedBytes(parser, "\n");  // the LF of that CR
    EXPECT_EQ(recorder.calls, 1);

    // Without a listener the record still follows the stream.
    parser.setListener(nullptr);
    // The void RMC still sets day 1 with no listener, and the count stays 1.
    feedBytes(parser, rmcVoid);
    EXPECT_EQ(parser.data().day, 1);
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(NmeaParser, EveryWayOfCuttingAStreamGivesTheSameRecords) {
    // Sentences ending in CR LF, LF alone and CR alone, garbage between them,
    // a dropped sentence and an abandoned one.
    std::string gllCrOnly = nmea("GPGLL,4916.45,N,12311.12,W,225444,A");
    // Dropping the final LF leaves this sentence ended by CR alone.
    gllCrOnly.pop_back();
    // Seven sentences are notified. The leading garbage is not. Neither is the GSV cut short at
    // "3", which is abandoned when the next '$' arrives, nor "$GPGGA,1*00", nor the VTG that has
    // no checksum and ends in LF alone.
    const std::string stream =
        "garbage\r\n" + gga + gsa + nmea("GPGSV,2,1,07,04,40,083,46,05,11,200,33,09,05,310,20,12,77,045,50") +
        "$GPGSV,2,2,07,24,12,100,40,30,07,010,3" +
        nmea("GPGSV,2,2,07,24,12,100,40,30,07,010,35,31,60,300,44") + "noise$GPGGA,1*00\n" + rmcVoid +
        "$GPVTG,054.7,T,034.4\n" + gllCrOnly + nmea("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E");

    // Each entry of `feeds` holds one byte count taken from the stream in turn; an empty entry
    // means the rest of the stream. Each run starts from a fresh parser, returns the number of
    // notifications, and leaves the final record in `record`.
    auto run = [&](const std::vector<std::vector<size_t>>& feeds, std::string& record) {
        CNMEAparser parser(&fixedClock);
        Recorder recorder(true);
        parser.setListener(&recorder);
        size_t at = 0;
        for (const std::vector<size_t>& chunks : feeds) {
            const size_t n = chunks.empty() ? stream.size() - at : chunks[0];
            feedBytes(parser, std::string_view(stream).substr(at, n));
            at += n;
        }
        record = describe(parser.data());
        return recorder.calls;
    };
    std::string expected;
    // One feed of the whole stream gives the reference count and record.
    const int expectedCalls = run({{}}, expected);
    EXPECT_EQ(expectedCalls, 7);  // GGA, GSA, two GSV, RMC, GLL, RMC

    // Two feeds split at every position. Cut 0 makes the first feed empty and cut == size makes
    // the second one empty, and feedBytes passes over both.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string record;
        ASSERT_EQ(run({{cut}, {}}, record), expectedCalls);
        ASSERT_EQ(record, expected);
    }
    // A fixed seed makes the rounds repeat. The first 50 rounds use pieces of 1 to 4 bytes (1 plus
    // a value below 4), and the rest use pieces of 1 to 90 bytes.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::vector<size_t>> feeds;
        for (size_t at = 0; at < stream.size();) {
            // min keeps the last piece inside the stream.
            const size_t n = std::min<size_t>(stream.size() - at, 1 + random() % (round < 50 ? 4 : 90));
            feeds.push_back({n});
            at += n;
        }
        SCOPED_TRACE(round);
        std::string record;
        ASSERT_EQ(run(feeds, record), expectedCalls);
        ASSERT_EQ(record, expected);
    }
}

TEST_F(NmeaParser, HostileInputStaysInsideTheRecord) {
    // 3 fields, then 54 PRNs 1, 3, ..., 107, then three DOPs makes 60 fields.
    std::string sixtyFields = "GPGSA,A,3";
    for (int i = 0; i < 54; ++i) sixtyFields += "," + std::to_string(i * 2 + 1);  // 1, 3, ..., 107
    sixtyFields += ",1.5,0.8,1.2";
    std::string garbage;
    // Cycles through the literal's 12 bytes, its terminating NUL included. The 5,000 bytes
    // therefore hold CR, LF, '*' and zero bytes, but never a '$'.
    for (int i = 0; garbage.size() < 5000; ++i) garbage += "GPRMC,*\r\n,x"[i % 12];
    // 7 + 2,993 + 2 = 3,002 bytes in one unbroken sentence; the void RMC after it must still
    // decode.
    const std::string longSentence = "$GPGGA," + std::string(2993, '7') + "\r\n";

    // Message 0 still sets satellitesInView to 99. None of the messages 0, -1, 11 and 255 writes a
    // slot; message 10 is the last that does.
    const ParseCase cases[] = {
        {"GSV message 0", "", nmea("GPGSV,3,0,99,27,40,083,46,28,11,200,33,29,05,310,20,30,77,045,50"), true, 1,
         false, [](const CNMEAData& d) { EXPECT_EQ(d.satellitesInView, 99); EXPECT_TRUE(noSatellites(d)); }},
        {"GSV message -1", "", nmea("GPGSV,3,-1,99,27,40,083,46"), true, 1, false,
         [](const CNMEAData& d) { EXPECT_TRUE(noSatellites(d)); }},
        {"GSV message 11", "", nmea("GPGSV,3,11,99,27,40,083,46,28,11,200,33,29,05,310,20,30,77,045,50"), true, 1,
         false, [](const CNMEAData& d) { EXPECT_TRUE(noSatellites(d)); }},
        {"GSV message 255", "", nmea("GPGSV,3,255,99,27,40,083,46,28,11,200,33,29,05,310,20,30,77,045,50"), true, 1,
         false, [](const CNMEAData& d) { EXPECT_TRUE(noSatellites(d)); }},
        {"GSV message 10 fills the last four", "", nmea("GPGSV,10,10,99,27,40,083,46,28,11,200,33,29,05,310,20,300,77,045,50"),
         true, 1, false,
         [](const CNMEAData& d) {
             // Message 10 fills slots 36 to 39, and PRN 300 is held as 300 % 256 = 44.
             EXPECT_EQ(d.satellites[36].prn, 27);
             EXPECT_EQ(d.satellites[39].prn, 300 % 256);
         }},
        {"GSA with 3 fields", gsa, nmea("GPGSA,A,3"), true, 1, false,
         [](const CNMEAData& d) {
             // After a full GSA, a GSA that stops after the fix type sets the PRN count, the band
             // counts, PDOP and VDOP back to 0 rather than keeping them.
             EXPECT_EQ(d.prnCount, 0);
             EXPECT_EQ(d.prnsLow, 0);
             EXPECT_EQ(d.pdop, 0.0f);
             EXPECT_EQ(d.vdop, 0.0f);
         }},
        {"GSA with 60 fields", "", nmea(sixtyFields), true, 1, false,
         [](const CNMEAData& d) {
             // Only 40 PRNs are stored, the 40th being 2 * 39 + 1 = 79, yet the bands count all 54
             // fields: 65..95 is 16 values though storage ends at 79. The DOPs still come from the
             // last three fields.
             EXPECT_EQ(d.prnCount, 40);
             EXPECT_EQ(d.usedPrns[39], 79);
             EXPECT_EQ(d.prnsLow, 16);   // 1 .. 31
             EXPECT_EQ(d.prnsMid, 16);   // 33 .. 63
             EXPECT_EQ(d.prnsHigh, 16);  // 65 .. 95; 97 .. 107 count nowhere
             EXPECT_FLOAT_EQ(d.pdop, 1.5f);
             EXPECT_FLOAT_EQ(d.hdop, 0.8f);
             EXPECT_FLOAT_EQ(d.vdop, 1.2f);
         }},
        {"one-character coordinates", "", nmea("GPGGA,123519,4,N,1,E,1,08,0.9,545.4,M,46.9,M,,"), true, 1, false,
         [](const CNMEAData& d) {
             // A one-digit field is all degrees: "4" gives 4 degrees and 0 minutes.
             EXPECT_EQ(d.latitude.degrees, 4);
             EXPECT_EQ(d.latitude.minutes, 0.0f);
             EXPECT_EQ(d.longitude.degrees, 1);
             EXPECT_EQ(d.longitude.minutes, 0.0f);
             EXPECT_EQ(d.longitude.hemisphere, 'E');
         }},
        {"short time and date", rmcVoid, nmea("GPRMC,1235,A,48,N,011,E,1,2,0103,,"), false, 1, false,
         [](const CNMEAData& d) {
             // Time "1235" and date "0103" are too short and change nothing, so minute 35, second
             // 20 and day 1 remain from rmcVoid. "48" and "011" are read as whole degrees.
             EXPECT_EQ(d.minute, 35);  // kept from before
             EXPECT_EQ(d.seconds, 20.0f);
             EXPECT_EQ(d.day, 1);
             EXPECT_EQ(d.latitude.degrees, 48);
             EXPECT_EQ(d.longitude.degrees, 11);
         }},
        {"5,000 bytes without '$', then a sentence", "", garbage + gga, true, 1, false,
         [](const CNMEAData& d) { EXPECT_EQ(d.hour, 12); }},
        {"a 3,000-byte sentence, then a sentence", "", longSentence + rmcVoid, false, 1, false,
         [](const CNMEAData& d) { EXPECT_EQ(d.day, 1); }},
    };
    // Unlike the first table, every case here has a check, and changesNothing is not used.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNMEAparser parser(&fixedClock);
        Recorder recorder(c.everySentence);
        parser.setListener(&recorder);
        feedBytes(parser, c.before);
        recorder.calls = 0;
        feedBytes(parser, c.input);
        EXPECT_EQ(recorder.calls, c.calls);
        c.check(parser.data());
    }
}

// A receiver's garbage position must never reach the map: a latitude or
// longitude outside the earth makes the whole sentence count as a bad
// checksum does. The edges themselves are positions.
TEST_F(NmeaParser, PositionsOutsideTheEarthAreRefusedAsABadChecksumIs) {
    // taken means the sentence notifies and changes the record; otherwise it does neither.
    // Refused: minutes of 60, a minus sign, "nan", an exponent, latitude past 90 and longitude
    // past 180, in RMC, GGA and GLL alike. Taken: exactly 90 S 180 W, zero, just under the limits,
    // and empty coordinate fields.
    const struct {
        const char* body;
        bool taken;
    } cases[] = {
        {"GPRMC,123520,A,4807.038,N,99999.9999,E,1,2,010311,,", false},
        {"GPRMC,123520,A,9100.000,N,01131.000,E,1,2,010311,,", false},
        {"GPRMC,123520,A,9000.001,S,01131.000,E,1,2,010311,,", false},
        {"GPRMC,123520,A,4807.038,N,18000.001,W,1,2,010311,,", false},
        {"GPRMC,123520,A,4860.000,N,01131.000,E,1,2,010311,,", false},
        {"GPRMC,123520,A,-4807.038,N,01131.000,E,1,2,010311,,", false},
        {"GPRMC,123520,A,48nan,N,01131.000,E,1,2,010311,,", false},
        {"GPRMC,123520,A,481e9,N,01131.000,E,1,2,010311,,", false},
        {"GPGGA,123520,9999.999,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false},
        {"GPGLL,4807.038,N,99999.9999,E,123520,A", false},
        {"GPRMC,123520,A,9000.000,S,18000.000,W,1,2,010311,,", true},
        {"GPRMC,123520,A,0000.000,N,00000.000,E,1,2,010311,,", true},
        {"GPRMC,123520,A,4759.999,N,17959.999,E,1,2,010311,,", true},
        {"GPRMC,123520,A,,,,,1,2,010311,,", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CNMEAparser parser(&fixedClock);
        Recorder recorder(true);
        parser.setListener(&recorder);
        // Feeding the GGA first gives the record a position that a refused sentence could spoil.
        feedBytes(parser, gga);
        const std::string before = describe(parser.data());
        recorder.calls = 0;
        feedBytes(parser, nmea(c.body));
        EXPECT_EQ(recorder.calls, c.taken ? 1 : 0);
        if (!c.taken) {
            EXPECT_EQ(describe(parser.data()), before);
        }
        // The next good sentence is taken as ever.
        feedBytes(parser, rmcVoid);
        // A refused sentence leaves the framing intact, so the void RMC after it notifies once
        // more.
        EXPECT_EQ(recorder.calls, c.taken ? 2 : 1);
    }
}

}  // namespace
}  // namespace zozodi
