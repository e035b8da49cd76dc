#pragma once
// The record behind a distance shown in the trip computer's route
// information: its text and value, and the units it is shown in.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

struct RouteDistanceLabel {
    // Resolves the unit text ids.
    RouteDistanceLabel();

    uint8_t shown = 0;
    uint8_t changed = 0;
    CString text;
    int32_t value = 0;
    TextId metres = nullptr;      // "T_ID_METER_SHORT"
    TextId kilometres = nullptr;  // "T_ID_KM_SHORT"
};

}  // namespace zozodi
