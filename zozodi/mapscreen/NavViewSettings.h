#pragma once
// The map view's settings per view mode, "Nav2Dsettings" and
// "Nav3Dsettings": the scale last used in the mode and where the map
// centre sits on the view (fractions of its width and height). Beside them
// the map screen reads the auto-zoom mask and the perspective angle of the
// main settings.
#include <cstdint>

#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

class MainSettings;

class NavViewSettings : public CSettingsStruct {
public:
    // `table` is "Nav2Dsettings" or "Nav3Dsettings"; the field order is the
    // column order: never reorder, only append.
    NavViewSettings(CProfile& profile, const char* table) : CSettingsStruct(profile), m_Table(table) {}
    const char* getName() const override { return m_Table; }

    CDoubleField m_Scale{this, 5000.0};
    CDoubleField m_CentreX{this, 0.5};
    CDoubleField m_CentreY{this, 0.64};

private:
    const char* m_Table;
};

// The program's records, made on first use.
NavViewSettings& Nav2Dsettings();
NavViewSettings& Nav3Dsettings();

// The view's anchor of the record: (centre x, centre y).
CPointF anchor(NavViewSettings& settings);
// Whether auto-zoom is on for the view mode (mask bit 1: 3D, 2: 2D).
bool auto_zoom_enabled(MainSettings& settings, bool is3D);
// The perspective byte mapped linearly onto [0.05 pi, 0.4 pi].
float perspective_angle(MainSettings& settings);
// The same for a level that is not stored (yet).
float perspective_angle_of(uint8_t level);

}  // namespace zozodi
