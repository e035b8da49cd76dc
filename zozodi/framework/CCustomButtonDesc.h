#pragma once
// One button of the map screen's custom-button bar as a remote client
// describes it. The one record from the command to the bar: the command
// fills it, the application object hands it on, the bar lays it out.
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

// Components from 0 to 1; an alpha of -1 marks a colour that was not given.
struct CCustomButtonColor {
    float r = 0, g = 0, b = 0, a = -1.0f;
    bool operator==(const CCustomButtonColor&) const = default;
};

// Index 0 of the look arrays is the normal look, 1 the highlighted one.
// Widths and heights of -1 were not given; flash times of 0 mean no
// flashing; a box of all 0 leaves the place to the bar. The units are the
// bar's.
struct CCustomButtonDesc {
    enum Look { normal = 0, highlighted = 1 };
    CString id;
    CString text;
    CString insertBefore;  // empty: at the end
    uint32_t flashOffMs = 0;
    uint32_t flashOnMs = 0;
    CCustomButtonColor background[2];
    CCustomButtonColor textColor[2];
    CCustomButtonColor frameColor[2];
    float frameWidth[2] = {-1.0f, -1.0f};
    float textHeight[2] = {-1.0f, -1.0f};
    float x = 0, y = 0, width = 0, height = 0;
};

}  // namespace zozodi
