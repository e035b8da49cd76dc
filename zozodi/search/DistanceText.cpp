/*
 * Turns a distance in metres into the text shown for a result: whole metres below 1000, else
 * kilometres with one decimal and a decimal comma. The list form rounds first with
 * snap_distance_int and picks the unit on the rounded value, while the map forms pick the unit on
 * the raw value and round or cut only the metre case.
 */
#include "zozodi/search/DistanceText.h"

#include "zozodi/mapscreen/GuidanceFormat.h"

namespace zozodi {

CString list_distance_text(int32_t metres, const CString& metreUnit, const CString& kilometreUnit) {
    CString out;
    // Zero and negative distances give an empty string.
    if (metres < 1) return out;
    const int64_t rounded = snap_distance_int(metres);
    if (rounded < 1000) {
        out.format("%d %s", int(rounded), metreUnit.c_str());
        return out;
    }
    // The kilometres come from the distance itself, not the rounded one.
    out.format("%.1f", double(float(metres) * 0.001f));
    out.replace('.', ',');
    out += " ";
    out += kilometreUnit;
    return out;
}

CString map_distance_text(double metres, const CString& metreUnit, const CString& kilometreUnit) {
    CString out;
    // Written negated so that NaN also takes the empty result.
    if (!(metres >= 1.0)) return out;
    if (metres < 1000.0) {
        out.format("%d %s", int(snap_distance(metres)), metreUnit.c_str());
        return out;
    }
    out.format("%.1f", metres * 0.001);
    out.replace('.', ',');
    out += " ";
    out += kilometreUnit;
    return out;
}

CString truncated_distance_text(double metres, const CString& metreUnit, const CString& kilometreUnit) {
    // Only 1 m up to just below 1000 m takes the truncating path; NaN and larger distances go to
    // map_distance_text.
    if (!(metres >= 1.0) || metres >= 1000.0) return map_distance_text(metres, metreUnit, kilometreUnit);
    CString out;
    out.format("%d %s", int(metres), metreUnit.c_str());
    return out;
}

}  // namespace zozodi
