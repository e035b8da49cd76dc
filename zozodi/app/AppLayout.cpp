#include "zozodi/app/AppLayout.h"

namespace zozodi {

namespace {

// The float one step below 27.6.
constexpr float minEmergingMenuHeight = 27.599998f;

// {x - d, y - d, width + 2d, height + 2d}
CRectF grown(const CRectF& r, float d) { return {r.x - d, r.y - d, r.width + 2.0f * d, r.height + 2.0f * d}; }

}  // namespace

AppLayout::AppLayout(float width, float height) : W(width), H(height) {
    hB = 0.11f * H;
    yB = H - hB;
    wB = 0.14f * W;
    if (wB < 12.0f) wB = 12.0f;
    // On a narrow screen the two corner buttons leave the bar half the row.
    if (wB > 0.25f * W) wB = 0.25f * W;
    g = 0.01f * H;
    const float corner = 0.14f * W;
    if (corner < 15.0f)
        wC = corner > 12.0f ? corner : 12.0f;
    else
        wC = 15.0f;
    if (wC > 0.25f * W) wC = 0.25f * W;
    hC = 0.667f * wC;
    if (7.0f < hC) hC = 7.0f;
    // The scaler below the clock keeps room above the bottom row.
    if (hC > 0.5f * yB) hC = 0.5f * yB;
    hJ = 0.17f * H;
    if (12.0f < hJ) hJ = 12.0f;
    wJ = 0.35f * W;
    if (30.0f > wJ) wJ = 30.0f;
    m = 0.02f * H;
    if (1.5f < m) m = 1.5f;
    // The traffic panel and the emerging menu reach at most to the screen's
    // left edge, and the menu down to the bottom row, on screens too narrow
    // or too low for their least sizes.
    const float leftOfClock = W - wC - m;
    if (wJ > leftOfClock) wJ = leftOfClock;
    wE = 0.19f * W;
    if (!(wE > 19.0f)) wE = 19.0f;
    if (wE > leftOfClock) wE = leftOfClock;
    hE = 1.125f * wE;
    if (!(hE > minEmergingMenuHeight)) hE = minEmergingMenuHeight;
    const float belowPanel = yB - (hJ + g);
    if (hE > belowPanel) hE = belowPanel;
    a = float(0.275 * double(H));
    b = float(0.875 * double(H));
}

CRectF AppLayout::menuButton() const { return {0.0f, yB, wB, hB}; }

CRectF AppLayout::clockPanel() const { return {W - wC, 0.0f, wC, hC}; }

CRectF AppLayout::userFunctionsButton() const { return {W - wB, yB, wB + 0.3f, hB + 0.3f}; }

CRectF AppLayout::jamPanel() const { return {W - wC - wJ - m, 0.0f, wJ, hJ}; }

CRectF AppLayout::mapScaler() const {
    // Down to the user-functions button's right edge, which lies 0.3 beyond the screen.
    const float right = (W - wB) + (wB + 0.3f);
    return {W - wC, hC, right - (W - wC), yB - hC};
}

CRectF AppLayout::routeProgressStrip() const { return {0.0f, H - 1.0f, W, 1.0f}; }

CRectF AppLayout::contextMenu() const { return {0.0f, 0.15f * H, 0.19f * W, 0.7f * H}; }

// Left of the clock with a margin: a tap on the clock never lands on the
// banner's buttons.
CRectF AppLayout::routeRestoreBanner() const { return {0.0f, 0.0f, W - wC - m, 0.15f * H}; }

CRectF AppLayout::customButtonBar() const { return {wB + g, yB, (W - wB) - (wB + g) - g, hB}; }

CRectF AppLayout::emergingMenu() const { return {W - wC - wE - m, hJ + g, wE, hE}; }

CRectF AppLayout::keyboard() const { return {0.0f, 0.24f * H, W, yB - 0.24f * H}; }

CRectF AppLayout::hiddenMapScaler() const { return {W - wC, a, W - (W - wC), b - a}; }

CRectF AppLayout::routingContextMenu() const { return {0.0f, 0.15f * H, 0.19f * W, 0.7f * H}; }

CRectF AppLayout::routeTab() const { return {0.6f * W, 0.09f * H, W - 0.6f * W, 0.88f * H - 0.09f * H}; }

CRectF AppLayout::routeProgress() const { return {g, H - 1.5f - 0.12f * H - g, W - 2.0f * g, 1.5f}; }

CRectF AppLayout::curveEditor() const { return grown({0.0f, 0.09f * H, W, 0.79f * H}, -0.03f * H); }

}  // namespace zozodi
