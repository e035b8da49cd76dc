/*
 * One settings record per view mode lives in a function-local static, made from the profile
 * singleton on first call. The helpers below read such a record or the main settings and turn them
 * into view values.
 */
#include "zozodi/mapscreen/NavViewSettings.h"

#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {

NavViewSettings& Nav2Dsettings() {
    static NavViewSettings settings(CProfile::instance(), "Nav2Dsettings");
    return settings;
}

NavViewSettings& Nav3Dsettings() {
    static NavViewSettings settings(CProfile::instance(), "Nav3Dsettings");
    return settings;
}

CPointF anchor(NavViewSettings& settings) {
    return {static_cast<float>(settings.m_CentreX.get()), static_cast<float>(settings.m_CentreY.get())};
}

bool auto_zoom_enabled(MainSettings& settings, bool is3D) {
    // With is3D the mask is tested against 1, else against 2; a mask of 3 turns auto-zoom on in
    // both modes.
    return (settings.getAutoZoomMask() & (is3D ? 1 : 2)) != 0;
}

float perspective_angle_of(uint8_t level) {
    // 0.05 pi at 0, 0.4 pi at 255.
    return 0.15707964f + static_cast<float>(level) / 255.0f * 1.0995574f;
}

float perspective_angle(MainSettings& settings) {
    return 0.15707964f + static_cast<float>(settings.getPerspectiveAngle()) / 255.0f * 1.0995574f;
}

}  // namespace zozodi
