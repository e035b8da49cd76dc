#pragma once
// The GPS time-sync page of the settings menu and of the first-run wizard:
// whether the clock follows GPS time, and the local time zone from the
// time-zone list. Outside the wizard every change is stored at once; in
// the wizard Next stores and moves on, Quit ends the program.
#include <array>
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CTextIdSelector.h"

namespace zozodi {

// "zozodi.event.settings.gpstimesync": the settings menu opens the page.
class CGpsTimeSyncEvent : public CEvent {
    ZOZODI_CLASS(CGpsTimeSyncEvent)
public:
    CGpsTimeSyncEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.drawer.settings.gpstimesync"
class CGpsTimeSyncDrawer : public CDrawer {
    ZOZODI_CLASS(CGpsTimeSyncDrawer)
public:
    enum Area : int32_t { noArea = -1, captionArea = 0, barArea = 1, enableArea = 2, zoneArea = 3 };
    enum Button : int32_t { backButton = 0, toMapButton = 1, helpButton = 2, applyButton = 3 };

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Once, by the first paint: the areas, the buttons for the mode, the
    // selectors' items and the zone shown (whose label is stored).
    void layout(const CRectF& rect);
    bool laidOut() const { return m_LaidOut; }
    // The first area holding the point (left edge in, top edge out).
    int32_t hitTest(CPointF point) const;
    const CRectF& area(int32_t index) const { return m_Areas[size_t(index)]; }

    CItemList& buttons() { return m_Buttons; }
    CTextIdSelector& enableSelector() { return m_Enable; }
    CSpinSelector& zoneSelector() { return m_Zones; }
    // The shown zone's label and offset into the page's values.
    void takeSelectedZone();

    // The page's values, stored from here.
    int32_t enabled = 0;
    int32_t offset = 14400;
    CString zoneName;
    bool wizard = true;

private:
    CBackgroundPanel m_Caption;
    CItemList m_Buttons;
    // Caption, bar, enable row, time-zone row, and one left empty.
    std::array<CRectF, 5> m_Areas{};
    bool m_LaidOut = false;
    float m_Margin = 0;
    CTextIdSelector m_Enable;
    CSpinSelector m_Zones;
};

// The page's state. Its class record carries the voice-set page's name
// without entering the registry under it: that name always finds the
// voice-set state, and the menu and the wizard hold this record itself.
class CGpsTimeSyncState : public CFrameState {
    ZOZODI_CLASS(CGpsTimeSyncState)
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    bool wizard() const { return m_Wizard; }

private:
    CGpsTimeSyncDrawer* drawer() const;
    void store(const CGpsTimeSyncDrawer& d) const;

    bool m_Wizard = true;
};

}  // namespace zozodi
