#pragma once
// The user's traffic options, one row of "JamSettings": region (default 1),
// service on (0), free jams (0), update period in ms (0: 60000). The field
// order is the column order: never reorder, only append.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

class JamSettings : public CSettingsStruct {
public:
    JamSettings();
    explicit JamSettings(CProfile& profile);
    const char* getName() const override { return "JamSettings"; }

    static JamSettings& instance();
    static int getRegion() { return instance().region(); }

    int region() { return m_Region.get(); }
    void setRegion(int v) { m_Region.set(v); }
    bool isServiceOn() { return m_ServiceOn.get() != 0; }
    void setServiceOn(bool v) { m_ServiceOn.set(v ? 1 : 0); }
    bool freeJams() { return m_FreeJams.get() != 0; }
    void setFreeJams(bool v) { m_FreeJams.set(v ? 1 : 0); }
    int updateTimeout() { return m_UpdateTimeout.get(); }
    void setUpdateTimeout(int ms) { m_UpdateTimeout.set(ms); }

private:
    CIntField m_Region{this, 1};
    CIntField m_ServiceOn{this, 0};
    CIntField m_FreeJams{this, 0};
    CIntField m_UpdateTimeout{this, 0};
};

}  // namespace zozodi
