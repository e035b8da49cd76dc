#pragma once
// "zozodi.map_properties.drawer": the properties page of one map. Its
// name, release date, coverage, supplier and description as lines of a
// label, a colon and the value (empty ones left out), the copyright in a
// text view that pages, and a bar with Back, To map, Tips (never enabled)
// and Open. Laid out once, at the first draw.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTextView.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

class CMapPropertiesDrawer : public CDrawer {
    ZOZODI_CLASS(CMapPropertiesDrawer)
public:
    enum Region : int32_t { none = -1, fieldsRegion = 0, titleRegion, barRegion };
    enum BarItem : int32_t { backItem = 0, toMapItem, tipsItem, openItem };

    CMapPropertiesDrawer();
    ~CMapPropertiesDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setSelectedMap(CMapProperties* map) { m_pSelectedMap = map; }
    CMapProperties* selectedMap() const { return m_pSelectedMap; }
    void setFirstRun(bool firstRun) { m_bFirstRun = firstRun ? 1 : 0; }
    bool firstRun() const { return m_bFirstRun != 0; }

    int32_t hitTest(CPointF point) const;
    CItemList& bar() { return m_Bar; }
    CTextView& copyright() { return m_Copyright; }
    // Whether the last draw showed the copyright view.
    bool showsCopyright() const { return m_bCopyrightShown != 0; }
    const CRectF& fieldsRect() const { return m_FieldsRect; }
    const CRectF& barRect() const { return m_BarRect; }

private:
    enum Label { nameLabel = 0, descriptionLabel, buildDateLabel, supplierLabel, copyrightLabel, coverageLabel };

    void layout(const CRectF& rect);
    void drawField(CGraphContext& gc, CRectF& line, TextId label, const CString& value) const;
    void drawCopyright(CGraphContext& gc, const CRectF& line);

    CMapProperties* m_pSelectedMap = nullptr;
    CRectF m_FieldsRect, m_TitleRect, m_BarRect;
    uint8_t m_bLaidOut = 0;
    CItemList m_Bar;
    CBackgroundPanel m_Panel;
    float m_Gap = 0;
    TextId m_Labels[6] = {};
    CTextView m_Copyright;
    int32_t m_ToMapItem = -1;
    uint8_t m_bFirstRun = 1;
    // What the view was set up with: set up again only when it changes,
    // so that its page stays while it is shown.
    CString m_CopyrightText;
    CRectF m_CopyrightRect;
    uint8_t m_bCopyrightShown = 0;
};

}  // namespace zozodi
