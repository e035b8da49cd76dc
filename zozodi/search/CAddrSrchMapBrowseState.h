#pragma once
// "zozodi.addrsrch_map.browse": the address search's result on the map
// (MapBrowseState). It shows a found object (centred on its box at a scale
// that shows it), a house of a street or a typed coordinate (both at
// 1:7500), highlights the object's paths, sets the routing controller's
// target texts, offers Houses for a street with houses and Add bookmark.
//
// Beyond what the family holds, the highlights are kept while the root is
// suspended and given back on leaving; suspending gives the view back and
// resuming takes it again, exactly once whatever the order of enter,
// leave, suspend and resume.
#include <cstdint>

#include "navcore/store2/obj_id.h"
#include "zozodi/search/MapBrowseState.h"

namespace zozodi {

class CAddrSrchMapDrawer;

class CAddrSrchMapBrowseState : public MapBrowseState {
    ZOZODI_CLASS(CAddrSrchMapBrowseState)
public:
    static constexpr float kMinObjectScale = 10000.0f;
    static constexpr float kFitMargin = 1.5f;

    CAddrSrchMapBrowseState() = default;

    void enter(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;

    // Metres from the vehicle; 0 while no position is known.
    double distanceToBox(const navcore::Map_rect& box) const;

    navcore::obj_id objectId() const { return m_Object; }
    navcore::obj_id itemId() const { return m_Item; }
    CAddrSrchMapDrawer* drawer() const;
    MapBrowseDrawer* browseDrawer() const override;

protected:
    bool highlights() const override { return true; }
    void onRelease() override;
    void onPressRegion(int32_t region) override;
    void onReleaseRegion(int32_t region, CPointF point) override;
    void onBarItem(int32_t item) override;

private:
    void placeOnResult(bool highlight);
    void setTargetTexts(const CString& name, const CString& detail);

    navcore::obj_id m_Object = navcore::invalid_obj_id;
    navcore::obj_id m_Item = navcore::invalid_obj_id;
};

}  // namespace zozodi
