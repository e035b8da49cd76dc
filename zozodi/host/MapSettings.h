#pragma once
// Per-map settings, one row of "MapSettings" for every map file ever opened:
// its path, whether it is the active map, the last position and heading on
// it and the map-rotation switch. The field order is the column order of the
// stored table: never reorder, only append.
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace zozodi {

class MapSettingsList;

class MapSettings : public CSettingsStruct {
public:
    // Map x and y of a record that holds no position yet.
    static constexpr int kNoPosition = 1;

    explicit MapSettings(CProfile& profile);
    const char* getName() const override { return "MapSettings"; }

    // The active record of the list; a new active one when there is none.
    static MapSettings* getActive(MapSettingsList& list);
    // Makes the record of `path` (exact bytes) the active one, creating it
    // when needed; the first map ever opened takes over the record that
    // getActive created without a path.
    static MapSettings* setActive(MapSettingsList& list, const CString& path);

    void setPath(const CString& path) { m_Path.set(path); }
    // The angle the map is turned by: the stored heading (radians) while the
    // map turns with it, else 0 (north up). The 2D views subtract it from
    // headings to get the angle an arrow is drawn at.
    float getModeAngle() { return m_Rotation.get() == 1 ? float(m_Heading.get()) : 0.0f; }

    CStringField m_Path{this, CString()};
    CIntField m_Active{this, 0};
    CDoubleField m_Heading{this, 0.0};  // compass radians
    CIntField m_MapX{this, kNoPosition};
    CIntField m_MapY{this, kNoPosition};
    CIntField m_Reserved1{this, 0};
    CIntField m_Reserved2{this, 0};
    CIntField m_Rotation{this, 1};  // 1: the map turns with the heading
};

class MapSettingsList : public CStructList {
public:
    MapSettingsList();
    explicit MapSettingsList(CProfile& profile);
    CSettingsStruct* createItem() override { return new MapSettings(profile()); }
    MapSettings* at(int index) const { return static_cast<MapSettings*>(getAt(index)); }
};

}  // namespace zozodi
