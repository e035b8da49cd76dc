/*
 * Formats the GPS information page's values as text. Each function fills a printf-style pattern
 * through the local helper and appends the unit or degree sign that the caller passes. Course
 * angles are also mapped to one of eight compass sectors.
 */
#include "zozodi/locationscreens/GpsInfoFormat.h"

#include <string>

namespace zozodi {

namespace {

template <class... Args>
CString formatted(const char* fmt, Args... args) {
    CString text;
    text.format(fmt, args...);
    return text;
}

}  // namespace

// The radians are narrowed to float before the multiplication, so the whole result is single
// precision: 1.0 rad gives about 57.2958.
float gps_degrees(double radians) { return float(radians) * 57.2957763671875f; }

int gps_course_sector(float d) {
    // Each boundary belongs to the sector below it: 22.5 gives N, 22.6 gives NE, 337.5 gives NW
    // and 337.6 gives N again.
    if (d <= 22.5f || d > 337.5f) return kCourseN;
    if (d <= 67.5f) return kCourseNE;
    if (d <= 112.5f) return kCourseE;
    if (d <= 157.5f) return kCourseSE;
    if (d <= 202.5f) return kCourseS;
    if (d <= 247.5f) return kCourseSW;
    if (d <= 292.5f) return kCourseW;
    return kCourseNW;
}

CString gps_time_text(const CDateTime& t) { return formatted("%d:%02d:%02d", t.hour, t.minute, t.second); }

CString gps_elevation_text(double altitude, const CString& metreUnit) {
    CString text = formatted("%.0f ", altitude);
    text += metreUnit;
    return text;
}

CString gps_speed_text(double speed, const CString& kmhUnit) {
    // Metres per second times 3.6, rounded by %.0f: 10 m/s gives "36 " before the unit.
    CString text = formatted("%.0f ", speed * 3.6);
    text += kmhUnit;
    return text;
}

CString gps_course_text(float degrees, const CString& sector, const CString& degreeSign) {
    CString text = formatted("%s %03.0f", sector.c_str(), double(degrees));
    text += degreeSign;
    return text;
}

CString gps_coordinate_text(double radians, char positive, char negative, const CString& degreeSign) {
    const char letter = radians > 0.0 ? positive : negative;
    return formatted("%c %f%s", letter, double(gps_degrees(radians)), degreeSign.c_str());
}

}  // namespace zozodi
