#pragma once
// The two menus of the route screen share one drawer layout: the caption
// bar, an info line with the route's name and length, buttons in a grid of
// two columns and the bar at the bottom. The route menu puts one more
// button beside a shorter info line ("zozodi.drawer.route.general"); the
// add-point menu has the info line across ("zozodi.drawer.route.addpoint").
#include <cstdint>
#include <vector>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// Not a class of its own: each menu's drawer answers for its own key.
class CRouteMenuDrawer : public CDrawer, public CStrResListener {
public:
    ~CRouteMenuDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Texts looked up again; a button whose text changed takes it at the
    // font size of its height.
    void languageChanged() override;

    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }

    // Zones: the buttons (0 to count - 1), then the info line, the caption
    // bar and the button bar; -1 for none. A disabled or hidden button is
    // no zone.
    int32_t zoneAt(CPointF point) const;
    int32_t infoZone() const { return buttonCount(); }
    int32_t titleZone() const { return buttonCount() + 1; }
    int32_t barZone() const { return buttonCount() + 2; }

    int32_t buttonCount() const { return int32_t(m_Buttons.size()); }
    CButton& button(int32_t index) { return m_Buttons[size_t(index)]; }
    const CButton& button(int32_t index) const { return m_Buttons[size_t(index)]; }
    CItemList& bar() { return m_Bar; }
    const CRectF& infoRect() const { return m_InfoRect; }
    const CRectF& titleRect() const { return m_TitleRect; }
    // Presses a button (-1: none), releasing the one pressed before.
    void pressButton(int32_t index);
    int32_t pressedButton() const { return m_Pressed; }
    // The route menu draws its first button only for a route of two points
    // or more, and enables its map and plan buttons with it.
    virtual bool buttonShown(int32_t index) const;

protected:
    struct ButtonSpec {
        const char* textId;
        bool enabled;
    };
    CRouteMenuDrawer(std::vector<ButtonSpec> buttons, std::vector<const char*> barItems, bool besideInfo);
    // Called at every draw before the buttons, with whether the plan has
    // two points or more.
    virtual void updateButtons(bool hasRoute);

private:
    void drawInfoLine(CGraphContext& gc);

    std::vector<ButtonSpec> m_Specs;
    std::vector<TextId> m_Texts;
    std::vector<CButton> m_Buttons;
    std::vector<const char*> m_BarItems;
    int32_t m_Pressed = -1;
    TextId m_KmText = nullptr;
    TextId m_MeterText = nullptr;
    CItemList m_Bar;
    CBackgroundPanel m_TitlePanel;
    CRectF m_InfoRect;
    CRectF m_TitleRect;
    bool m_bBesideInfo;
    bool m_bLaidOut = false;
};

// "zozodi.drawer.route.general"
class CRouteGeneralDrawer : public CRouteMenuDrawer {
    ZOZODI_CLASS(CRouteGeneralDrawer)
public:
    enum Button : int32_t { remove = 0, onMap = 1, history = 2, routeTo = 3, plan = 4, reverse = 5, bookmarks = 6 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barSettings = 2 };
    CRouteGeneralDrawer();
    bool buttonShown(int32_t index) const override;

protected:
    void updateButtons(bool hasRoute) override;

private:
    bool m_bHasRoute = false;
};

// "zozodi.drawer.route.addpoint"
class CRouteAddPointDrawer : public CRouteMenuDrawer {
    ZOZODI_CLASS(CRouteAddPointDrawer)
public:
    enum Button : int32_t { search = 0, onMap = 1, coordinate = 2, empty = 3, bookmarks = 4, history = 5 };
    enum BarItem : int32_t { barBack = 0, barToMap = 1 };
    CRouteAddPointDrawer();
};

}  // namespace zozodi
