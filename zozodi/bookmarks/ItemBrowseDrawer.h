#pragma once
// The drawer of a bookmark or a track on the map (MapBrowseDrawer): Back
// and To map in the bar, and in the information strip the item's name, a
// Delete button at the strip's right end and, for bookmarks, the distance
// beyond it. The name area (a tap there renames) is the part of the strip
// left of the Delete button; until the strip is first painted it is the
// whole strip.
#include <cstdint>

#include "zozodi/search/MapBrowseDrawer.h"

namespace zozodi {

class ItemBrowseDrawer : public MapBrowseDrawer {
public:
    enum Region : int32_t { none = -1, marker = 0, topStrip = 1, buttonBar = 2, nameArea = 3, deleteButton = 4, infoStrip = 5 };

    ItemBrowseDrawer();
    ~ItemBrowseDrawer() override;

    // Equal text changes nothing, but with `force` the strip's picture is
    // still made again.
    void setName(const CString& text, bool force = false);
    const CString& name() const { return m_Name; }
    void setDeletePressed(bool on);
    bool deletePressed() const { return m_bDeletePressed; }
    CRectF nameRect() const { return m_NameArea; }
    CRectF deleteRect() const { return stripButtonRect(); }

    // The first of marker, top strip, bar, name area, Delete button,
    // information strip holding the point; none elsewhere.
    int32_t hitRegion(CPointF point) const override;

protected:
    // Whether the marker's square is a region (and is drawn) at all.
    virtual bool markerPlaced() const { return true; }
    // Whether the strip shows the distance.
    virtual bool showsDistance() const { return false; }
    void drawInfoPanel(CGraphContext& gc, float width, float height) override;
    bool stripButtonShown() const override { return true; }
    void drawStripButton(CGraphContext& gc) override;

private:
    CString m_Name;
    bool m_bDeletePressed = false;
    bool m_bNameAreaSet = false;
    CRectF m_NameArea;
    TextId m_Delete = nullptr;
};

}  // namespace zozodi
