#pragma once
// The values of the GPS information page as text: fix time, elevation,
// speed, course with its compass sector, and the position in degrees.
// Angles arrive in radians and are turned into degrees in single precision,
// as the receivers' values were turned into radians.
#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CString.h"

namespace zozodi {

// Radians to degrees in single precision, sign kept.
float gps_degrees(double radians);

// The eight compass sectors, N first, clockwise; N covers (337.5, 22.5].
enum GpsCourseSector : int { kCourseN, kCourseNE, kCourseE, kCourseSE, kCourseS, kCourseSW, kCourseW, kCourseNW };
int gps_course_sector(float degrees);

// "h:mm:ss" of the fix time (UTC).
CString gps_time_text(const CDateTime& fixTime);
// "%.0f " and the unit: the elevation in metres, the speed (m/s) in km/h.
CString gps_elevation_text(double altitude, const CString& metreUnit);
CString gps_speed_text(double speed, const CString& kmhUnit);
// "<sector> <degrees, three digits>" and the degree sign.
CString gps_course_text(float degrees, const CString& sector, const CString& degreeSign);
// "<letter> <degrees>" and the degree sign: `positive` above 0, else
// `negative` (so exactly 0 takes `negative`).
CString gps_coordinate_text(double radians, char positive, char negative, const CString& degreeSign);

}  // namespace zozodi
