#pragma once
// CRoutePlan: the points a user or a command asked to route through, in
// order, with the plan's name and identifier. A plain record, copied by
// value.
#include <cstdint>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {


struct CRoutePlan {
    // The identifier a new plan takes.
    static constexpr int32_t kDefaultId = -1;
    int32_t id = kDefaultId;
    CString name;
    CDynArray<RoutePoint> points;
    // Carried with the plan for its owners; cleared when the route goes.
    int32_t tag = 0;
    double value = 0;
    // Metres, as the route screens show it.
    int32_t length = 0;
};

}  // namespace zozodi
