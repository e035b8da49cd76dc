#pragma once
// The coordinate source page of the route tab: four rows that give the
// route a point from the map cursor, the search, the current position or
// typed coordinates.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.drawer.route.coordinate_source"
class CCoordinateSourceDrawer : public CDrawer, public CStrResListener {
    ZOZODI_CLASS(CCoordinateSourceDrawer)
public:
    enum Entry : int32_t { onMap = 0, search = 1, gpsPosition = 2, coordinate = 3, count = 4 };
    CCoordinateSourceDrawer();
    ~CCoordinateSourceDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void languageChanged() override;
    void layout(const CRectF& rect);
    bool laidOut() const { return m_bLaidOut; }

    // The row under the point by the row height alone (the margins count
    // as the row above), -1 outside the list; it may be `count`, which is
    // no entry.
    int32_t entryAt(CPointF point) const;
    // Presses one entry (-1: none), releasing the one pressed before.
    void pressEntry(int32_t entry);
    int32_t pressedEntry() const { return m_Pressed; }
    CButton& button(int32_t entry) { return m_Buttons[size_t(entry)]; }
    const CRectF& listRect() const { return m_ListRect; }
    float rowHeight() const { return m_RowHeight; }

private:
    std::vector<TextId> m_Texts;
    std::vector<CButton> m_Buttons;
    bool m_bLaidOut = false;
    float m_RowWidth = 0, m_RowHeight = 0, m_Margin = 0;
    CRectF m_ListRect;
    int32_t m_Pressed = -1;
};

// "zozodi.state.route.coordinate_source"
class CCoordinateSourceState : public CFrameState {
    ZOZODI_CLASS(CCoordinateSourceState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    CCoordinateSourceDrawer* sourceDrawer() const;
    void act(int32_t entry);
    int32_t m_Pressed = -1;
    // Whether this page took the press (the tab's strip takes its own).
    bool m_bPressed = false;
};

}  // namespace zozodi
