#pragma once
// Where the navigation view puts its items over the map, in millimetres of
// the frame rectangle it paints: the vehicle marker, the two manoeuvre
// widgets, speed, remaining route and trip down the left edge, the compass
// at the lower right, a banner under the top edge and a text line on the
// bottom edge. Sizes follow the frame's height and width so that the same
// layout serves wide and small screens.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

struct NavModeLayout {
    // Indices of the items; 9 and 10 stay empty.
    enum Item {
        kMarker = 0,
        kFrame = 1,
        kCompass = 2,
        kBottomLine = 3,
        kTopBanner = 4,
        kNextManeuver = 5,
        kSecondManeuver = 6,
        kSpeed = 7,
        kRouteRemain = 8,
        kTrip = 11,
        kItemCount = 12,
    };

    CRectF items[kItemCount];
    // The top banner moves left of this x while the traffic service runs.
    float bannerRightLimit = 0;

    // The layout of frame rectangle `r`; `unit` is 0.01 of its height.
    static NavModeLayout compute(const CRectF& r, float unit);
};

}  // namespace zozodi
