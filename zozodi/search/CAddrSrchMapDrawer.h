#pragma once
// "zozodi.addrsrch_map.drawer": the result-on-the-map page of the address
// search (MapBrowseDrawer) with its own strip, bar and button: the
// distance, two lines and the Houses button in the strip, and Back, To
// map, Tips off and Add bookmark in the bar.
#include <cstdint>

#include "zozodi/search/MapBrowseDrawer.h"

namespace zozodi {

class CAddrSrchMapDrawer : public MapBrowseDrawer {
    ZOZODI_CLASS(CAddrSrchMapDrawer)
public:
    enum Region : int32_t { none = -1, marker = 0, topStrip = 1, buttonBar = 2, housesButton = 3, infoStrip = 4, mapArea = 5 };
    enum BarItem : int32_t { back = 0, toMap = 1, tips = 2, addBookmark = 3 };

    CAddrSrchMapDrawer();
    ~CAddrSrchMapDrawer() override;

    CRectF region(Region region) const;

    void setFirstLine(const CString& text);
    const CString& firstLine() const { return m_FirstLine; }
    void setSecondLine(const CString& text);
    const CString& secondLine() const { return m_SecondLine; }
    void setHousesAvailable(bool on) { m_bHouses = on; }
    bool housesAvailable() const { return m_bHouses; }
    void setHousesPressed(bool on);

    // The first of marker, top strip, bar, Houses button, information strip
    // holding the point (the Houses button only while houses are
    // available); none elsewhere.
    int32_t hitRegion(CPointF point) const override;
    // Add bookmark shows only while bookmarks can be kept and the
    // application's switch allows it.
    bool addBookmarkEnabled() const;
    // The third cell offers the point action of the screen beneath the
    // search (entry [1] of route_to_link) under its caption; without one it
    // is the disabled Tips. Read at each paint and each press, as that
    // screen may come and go while the page stays.
    void refreshUseCell();

protected:
    bool stripShown() const override { return !m_FirstLine.empty(); }
    void drawInfoPanel(CGraphContext& gc, float width, float height) override;
    bool stripButtonShown() const override { return m_bHouses; }
    void drawStripButton(CGraphContext& gc) override;
    void updateBar() override;

private:
    CString m_FirstLine;
    CString m_SecondLine;
    bool m_bHouses = false;
    bool m_bHousesPressed = false;
    TextId m_Houses = nullptr;
};

}  // namespace zozodi
