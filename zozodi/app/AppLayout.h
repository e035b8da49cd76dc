#pragma once
// Where the screens' frames lie, in millimetres of the application's screen
// {0, 0, W, H}. The values are computed in single precision in the order
// written here, so that every screen size gives the same frames on every
// build; the two bounds of the hidden map scalers come from double
// precision, rounded once.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

struct AppLayout {
    explicit AppLayout(float width, float height);

    float W, H;
    float hB;  // height of the bottom row
    float yB;  // its top edge
    float wB;  // width of the bottom row's corner buttons, at least 12
    float g;   // gap
    float wC;  // width of the top-right corner, 12 to 15
    float hC;  // height of the clock, at most 7
    float hJ;  // height of the traffic panel, at most 12
    float wJ;  // width of the traffic panel, at least 30
    float m;   // margin, at most 1.5
    float wE;  // width of the emerging menu, at least 19
    float hE;  // its height, at least the float below 27.6
    float a;   // top of the hidden map scalers
    float b;   // their bottom

    CRectF screen() const { return {0.0f, 0.0f, W, H}; }

    // The map screen's frames.
    CRectF menuButton() const;
    CRectF clockPanel() const;
    CRectF userFunctionsButton() const;
    CRectF jamPanel() const;
    CRectF mapScaler() const;
    CRectF routeProgressStrip() const;
    CRectF contextMenu() const;
    CRectF routeRestoreBanner() const;
    CRectF customButtonBar() const;
    CRectF emergingMenu() const;

    // The frames of the other screens.
    CRectF keyboard() const;
    CRectF hiddenMapScaler() const;
    CRectF routingContextMenu() const;
    CRectF routeTab() const;
    CRectF routeProgress() const;
    CRectF curveEditor() const;
};

}  // namespace zozodi
