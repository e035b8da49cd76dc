#pragma once
// The route settings page: the routing strategy and every router option,
// each on a selector row, with Back and To map below. The settings screen's
// machine builds the state and its drawer by their class names; it enters
// the page on "zozodi.event.settings.route", leaves it on
// "zozodi.event.settings.back" and "zozodi.event.deactivateroot", and goes
// back into it on "zozodi.event.settings.route.update".
//
// Every tap on a selector counts one outstanding change and posts the
// shared update event; the changes are applied (stored, and the route
// recalculated after a strategy change) when the last outstanding update
// has come back, and at the latest when the page is left. Only the option
// row released last is applied.
//
// Everything runs on "MainThread".
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/route/RouteSettings.h"

namespace zozodi {

// The stored routing choices the page reads and writes: the program's,
// unless a test installs its own (null gives the program's back).
RouteSettingsList& route_settings_page_rows();
void set_route_settings_page_rows(RouteSettingsList* rows);

// "zozodi.drawer.settings.route"
class CRouteSettingsDrawer : public CDrawer {
    ZOZODI_CLASS(CRouteSettingsDrawer)
public:
    enum Area : int32_t { noArea = -1, strategyArea = 0, optionsArea = 1, titleArea = 2, barArea = 3 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1 };

    CRouteSettingsDrawer();
    ~CRouteSettingsDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Lays the page out over `rect` (millimetres) and reads the strategies
    // and the options again.
    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }
    // The next paint lays the page out and reads the lists again.
    void invalidateLayout() { m_bLaidOut = false; }

    // The first area holding the point: strategy row, options, title, bar.
    int32_t areaAt(CPointF point) const;
    const CRectF& areaRect(int32_t area) const { return m_Areas[size_t(area)]; }
    // The valid option row under the point, -1 for none.
    int32_t optionRowAt(CPointF point) const;
    CRectF optionRowRect(int32_t row) const;

    CItemList& itemBar() { return m_ItemBar; }
    // Items: the strategy's title text and its id.
    CStringSelector& strategySelector() { return m_Strategy; }
    // Items: the value's title and its id; one per option.
    std::vector<CStringSelector>& optionSelectors() { return m_OptionRows; }
    RouteStrategyList& strategies() { return m_Strategies; }
    RouteOptionGroups& options() { return m_Options; }
    float rowHeight() const { return m_RowHeight; }
    int32_t visibleRows() const { return m_VisibleRows; }
    int32_t pendingOptionRow() const { return m_PendingOptionRow; }
    void setPendingOptionRow(int32_t row) { m_PendingOptionRow = row; }

private:
    void readLists();

    bool m_bLaidOut = false;
    // Indexed by Area.
    CRectF m_Areas[4];
    CBackgroundPanel m_TitlePanel;
    CItemList m_ItemBar;
    TextId m_StrategyText = nullptr;
    CStringSelector m_Strategy;
    RouteStrategyList m_Strategies;
    RouteOptionGroups m_Options;
    std::vector<CStringSelector> m_OptionRows;
    float m_RowWidth = 0;
    float m_RowHeight = 0;
    int32_t m_VisibleRows = 0;
    int32_t m_PendingOptionRow = -1;
};

// "zozodi.state.settings.route"
class CRouteSettingsState : public CFrameState {
    ZOZODI_CLASS(CRouteSettingsState)
public:
    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    int32_t pendingChanges() const { return m_PendingChanges; }
    // Writes what changed (the strategy, the option row released last) and
    // recalculates the route after a strategy change.
    void applyChanges();

private:
    CRouteSettingsDrawer* settingsDrawer() const;
    void recordChange(bool strategy);

    int32_t m_PendingChanges = 0;
};

}  // namespace zozodi
