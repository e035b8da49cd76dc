#include "zozodi/mapscreen/NavModeLayout.h"

#include <algorithm>

namespace zozodi {

NavModeLayout NavModeLayout::compute(const CRectF& r, float u) {
    NavModeLayout out;
    const float X = r.x, Y = r.y, W = r.width, H = r.height;
    const float g = std::min(0.01f * H, 0.4f);
    // The manoeuvre widget's width; a quarter of a narrow frame and half of
    // a low one at most, so that the column below it keeps its rows.
    const float q = std::min({std::clamp(0.14f * W, 12.0f, 15.0f), 0.25f * W, 0.5f * H});
    const float d = std::min(0.17f * H, 11.0f);
    const float t = (H - 1.33f * q - 0.11f * H - g) * 0.324f - g;
    const float row = std::min(d, t);

    out.items[kMarker] = {X + (W - 7.5f) / 2, Y + (H - 7.5f) / 2, 7.5f, 7.5f};
    out.items[kFrame] = r;
    out.items[kNextManeuver] = {X, Y, q, 1.35f * q};
    const float s2 = 0.4f * q;
    out.items[kSecondManeuver] = {X + (q - s2) / 2, Y - 0.18f * s2, s2, s2};

    const float tripY = Y + 0.89f * H - g - row;
    out.items[kTrip] = {0, tripY, q, row};
    const float speedY = tripY - g - 1.09f * row;
    out.items[kSpeed] = {0, speedY, q, 1.09f * row};
    out.items[kRouteRemain] = {0, speedY - g - row, 1.35f * q, row};

    // Sized by the shorter side: on a portrait screen a compass of 0.3 H
    // would reach under the vehicle marker.
    const float c = std::min({0.3f * std::min(W, H), 30.0f, W - q - u});
    out.items[kCompass] = {X + W - c - q - u, tripY + row - c, c, c};

    const float S = W - 2 * u;
    const float U = std::min(std::max(0.14f * S, 12.0f), 0.25f * S);
    out.items[kTopBanner] = {U + u, 0, S - 2 * U, 0.65f * row};
    out.items[kBottomLine] = out.items[kTopBanner];
    out.items[kBottomLine].y = Y + H - out.items[kTopBanner].height;

    out.bannerRightLimit = X + W - u - q - std::min(7.0f, 2 * q / 3) - g;
    return out;
}

}  // namespace zozodi
