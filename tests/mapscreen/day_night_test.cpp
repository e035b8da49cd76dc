// The sun's rising and setting and the automatic day/night choice built on
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zozodi/framework/CProfile.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/DayNightDetection.h"
#include "zozodi/mapscreen/SunRiseSet.h"

namespace {

using namespace zozodi;

// Fills a CDateTime through set(); the tests read its fields as UTC, and second defaults to zero
// so most cases give only hour and minute.
CDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    CDateTime t;
    t.set(year, month, day, hour, minute, second);
    return t;
}

// Sets only latitude, longitude and time and leaves every other SunQuery member at its default;
// these positions are in degrees, unlike the detection fix further down, which is in radians.
SunQuery query(double lat, double lon, const CDateTime& time) {
    SunQuery q;
    q.latitude = lat;
    q.longitude = lon;
    q.time = time;
    return q;
}

// Days count from noon on 1 January 2000, so that midnight is -0.5 and the noon before is -1.0;
// 2000-03-01 at noon is 31 + 29 = 60 days on, because February 2000 has 29 days.
TEST(SunRiseSet, DaysSinceJ2000CountDatesTimesAndLeapDays) {
    struct Case {
        CDateTime time;
        double days;
    } cases[] = {
        {utc(2000, 1, 1, 12, 0), 0.0},
        {utc(2010, 6, 15, 0, 0), 3817.5},
        {utc(2000, 1, 1, 0, 0), -0.5},
        {utc(1999, 12, 31, 12, 0), -1.0},
        {utc(2000, 3, 1, 12, 0), 60.0},        // 2000 is a leap year
        {utc(2100, 3, 1, 12, 0), 36584.0},     // 2100 is not
        {utc(2000, 1, 1, 12, 0, 36), 36.0 / 86400.0},
        {utc(2013, 3, 20, 18, 30), 4827.0 + 6.5 / 24.0},
    };
    for (const Case& c : cases) {
        // A tolerance of 1e-9 day is under 0.1 ms, far below the 36-second case, so the fraction
        // of the day is checked and not just the date.
        EXPECT_NEAR(days_since_j2000(c.time), c.days, 1e-9)
            << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour;
    }
}

// The table of tests/mapscreen/data, made by the script beside it.
TEST(SunRiseSet, SixPlacesOnFourDatesMatchTheReferenceTable) {
    // The table is read from under NAV_SOURCE_DIR, not from the working directory, so it is found
    // wherever the test binary runs.
    std::ifstream in(std::string(NAV_SOURCE_DIR) + "/tests/mapscreen/data/sun_table.csv");
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);  // header
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
        // Nine cells per row: 1 and 2 are latitude and longitude, 3 to 5 the year, month and day,
        // 6 the expected return code and 7 and 8 the expected rise and set hours; cell 0 is not
        // read.
        ASSERT_EQ(cells.size(), 9u) << line;
        SunQuery q = query(std::stod(cells[1]), std::stod(cells[2]),
                           utc(std::stoi(cells[3]), std::stoi(cells[4]), std::stoi(cells[5]), 9, 41, 17));
        // -100 lies outside 0 to 24, so an output the call left unwritten fails the range checks
        // below.
        double rise = -100, set = -100;
        ASSERT_EQ(sun_rise_set(q, rise, set), std::stoi(cells[6])) << line;
        EXPECT_NEAR(rise, std::stod(cells[7]), 1e-8) << line;
        EXPECT_NEAR(set, std::stod(cells[8]), 1e-8) << line;
        // Rise and set always come back as hours in [0, 24) of the UTC day, never as times past
        // midnight.
        EXPECT_GE(rise, 0.0);
        EXPECT_LT(rise, 24.0);
        EXPECT_GE(set, 0.0);
        EXPECT_LT(set, 24.0);
        ++rows;
    }
    // Six places on four dates give 24 data rows; a shortened file fails here even though every
    // row it did hold passed.
    EXPECT_EQ(rows, 24);
}

TEST(SunRiseSet, PolarDayAndPolarNight) {
    double rise = -100, set = -100;
    // -2 means the sun stays up all day and -1 that it never rises; at 80 N June is polar day and
    // December polar night, and at 80 S the two swap.
    EXPECT_EQ(sun_rise_set(query(80, 15, utc(2013, 6, 21, 0, 0)), rise, set), -2);
    EXPECT_EQ(sun_rise_set(query(80, 15, utc(2013, 12, 21, 0, 0)), rise, set), -1);
    EXPECT_EQ(sun_rise_set(query(-80, 15, utc(2013, 12, 21, 0, 0)), rise, set), -2);
    EXPECT_EQ(sun_rise_set(query(-80, 15, utc(2013, 6, 21, 0, 0)), rise, set), -1);
    // is_daytime agrees with those codes at every sampled hour, so no hour of polar day reads as
    // night or the reverse.
    for (int hour : {0, 6, 12, 18, 23}) {
        EXPECT_TRUE(is_daytime(query(80, 15, utc(2013, 6, 21, hour, 59)))) << hour;
        EXPECT_FALSE(is_daytime(query(80, 15, utc(2013, 12, 21, hour, 0)))) << hour;
    }
}

// The minute holding the sunrise is still night and the one after it day;
// the minute holding the sunset is still day and the one after it night.
TEST(SunRiseSet, TheEdgesOfTheDayAreStrict) {
    struct Place {
        double lat, lon;
        CDateTime date;
    } places[] = {
        {47.141, 9.5209, utc(2013, 3, 20, 0, 0)},
        {55.7558, 37.6173, utc(2013, 12, 21, 0, 0)},
        {-33.8688, 151.2093, utc(2013, 6, 21, 0, 0)},  // sets before it rises in UTC
    };
    for (const Place& p : places) {
        double rise = 0, set = 0;
        ASSERT_EQ(sun_rise_set(query(p.lat, p.lon, p.date), rise, set), 0);
        // Builds a time on the place's date from fractional hours, floored to the minute, plus
        // extraMinutes; a rise at 5.37 h gives floor(322.2) = 322, so 5:22 with 0 and 5:23 with 1.
        auto at = [&](double hours, int extraMinutes) {
            int minutes = int(std::floor(hours * 60.0)) + extraMinutes;
            CDateTime t = p.date;
            t.hour = int16_t(minutes / 60);
            t.minute = int16_t(minutes % 60);
            return is_daytime(query(p.lat, p.lon, t));
        };
        // The floored minute lies at or before the exact rise and the next minute after it, so
        // both sides of the edge are checked; the set is checked the same way.
        EXPECT_FALSE(at(rise, 0)) << p.lat;
        EXPECT_TRUE(at(rise, 1)) << p.lat;
        EXPECT_TRUE(at(set, 0)) << p.lat;
        EXPECT_FALSE(at(set, 1)) << p.lat;
    }
}

// Where the day spans midnight UTC (west of about 100 W, east of about
// 120 E) the sunset in UTC comes before the sunrise.
TEST(SunRiseSet, DaysThatSpanMidnightUtc) {
    struct Case {
        double lat, lon;
        CDateTime time;
        bool day;
    } cases[] = {
        {37.8, -122.4, utc(2013, 3, 20, 20, 0), true},
        {37.8, -122.4, utc(2013, 3, 20, 1, 0), true},
        {37.8, -122.4, utc(2013, 3, 20, 8, 0), false},
        {-12.5, 130.8, utc(2013, 3, 19, 22, 30), true},
        {-12.5, 130.8, utc(2013, 3, 19, 2, 0), true},
        {-12.5, 130.8, utc(2013, 3, 19, 12, 0), false},
        // Near Greenwich nothing changes.
        {47.141, 9.5209, utc(2013, 3, 20, 12, 0), true},
        {47.141, 9.5209, utc(2013, 3, 20, 0, 30), false},
        {47.141, 9.5209, utc(2013, 3, 20, 20, 0), false},
    };
    // For the western and far eastern places, 20:00 and 22:30 come after the UTC sunrise and 1:00
    // and 2:00 before the UTC sunset, so all count as day, while the hours between set and rise
    // are night.
    for (const Case& c : cases) {
        EXPECT_EQ(is_daytime(query(c.lat, c.lon, c.time)), c.day) << c.lat << " " << c.lon << " " << c.time.hour;
    }
}

// Vaduz on 2013-03-20: sunrise about 5:22 UTC, sunset about 17:24 UTC.
constexpr double vaduzLat = 47.141, vaduzLon = 9.5209;
// Degrees to radians (pi / 180); the fix fields take radians while SunQuery takes degrees.
constexpr double radians = 0.017453292519943295;

TEST(DayNightDetection, AValidFixDecidesAtItsOwnTime) {
    DayNightInputs in;
    in.useLocalTime = false;
    // Reading this clock fails the test, so it proves that a valid fix decides at its own fixTime.
    in.utcNow = [] {
        ADD_FAILURE() << "the clock is not read while a fix decides";
        return CDateTime();
    };
    in.fix.latitude = vaduzLat * radians;
    in.fix.longitude = vaduzLon * radians;
    // An accuracy of 5 makes the fix valid, unlike the 0 in the next test.
    in.fix.horizontalAccuracy = 5;
    in.fix.fixTime = utc(2013, 3, 20, 12, 0);
    // A present value is a decision, and true means night: noon in Vaduz gives false and 22:00
    // gives true.
    EXPECT_EQ(detect_night(in), std::optional<bool>(false));
    in.fix.fixTime = utc(2013, 3, 20, 22, 0);
    EXPECT_EQ(detect_night(in), std::optional<bool>(true));
}

TEST(DayNightDetection, WithoutAFixTheMapPositionAndTheUtcClockDecideOnlyWhenAllowed) {
    CProfile profile;
    MapSettings active(profile);
    active.setPath(CString("maps/vaduz.ndb"));
    GeoPointF vaduz{float(vaduzLat * radians), float(vaduzLon * radians)};
    // The map centre is stored in map units, so the Vaduz position goes through geoToMap before it
    // is written to the settings.
    navcore::Map_point point = CMapDataset::geoToMap(vaduz);
    active.m_MapX.set(point.x);
    active.m_MapY.set(point.y);

    CDateTime now = utc(2013, 3, 20, 12, 0);
    int clockReads = 0;
    DayNightInputs in;
    in.utcNow = [&] {
        ++clockReads;
        return now;
    };
    // Accuracy 0 comes from an empty field: not a valid fix.
    in.fix.latitude = 0.1;
    in.fix.longitude = 0.1;
    in.fix.horizontalAccuracy = 0;

    in.useLocalTime = false;
    in.setMap(&active);
    // Without a valid fix and with useLocalTime off, no decision is made even though a map is set.
    EXPECT_EQ(detect_night(in), std::nullopt);

    // With the clock allowed, a null map or a map whose path is empty still gives no decision, and
    // none of these three calls reads the clock.
    in.useLocalTime = true;
    in.setMap(nullptr);
    EXPECT_EQ(detect_night(in), std::nullopt);
    active.setPath(CString());
    in.setMap(&active);
    EXPECT_EQ(detect_night(in), std::nullopt);
    EXPECT_EQ(clockReads, 0);

    // With a map path and the clock allowed, the map centre and the UTC clock decide: 4:50 falls
    // before the sunrise near 5:22 and 5:50 after it.
    active.setPath(CString("maps/vaduz.ndb"));
    in.setMap(&active);
    EXPECT_EQ(detect_night(in), std::optional<bool>(false));
    now = utc(2013, 3, 20, 4, 50);
    EXPECT_EQ(detect_night(in), std::optional<bool>(true));
    now = utc(2013, 3, 20, 5, 50);
    EXPECT_EQ(detect_night(in), std::optional<bool>(false));
    // One clock read per decision made and none for the three refusals above.
    EXPECT_EQ(clockReads, 3);
}

}  // namespace
