#include "zozodi/host/CMapPropertiesDrawer.h"

#include <algorithm>
#include <vector>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/host/CMapOpenDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapPropertiesDrawer, CDrawer, "zozodi.map_properties.drawer")

namespace {

void showText(CGraphContext& gc, const CString& text) { gc.showText(text.c_str(), text.byteSize() - 1); }

// The label in the current language followed by ":".
CString withColon(TextId label) {
    CString text = text_id_string(label);
    text += ":";
    return text;
}

}  // namespace

CMapPropertiesDrawer::CMapPropertiesDrawer() {
    const char* ids[] = {"T_ID_MAP_NAME",     "T_ID_MAP_DESCRIPTION", "T_ID_BUILD_DATE",
                         "T_ID_MAP_SUPPLIER", "T_ID_MAP_COPYRIGHT",   "T_ID_MAP_COVERAGE"};
    // m_Labels is indexed by the Label values that draw uses, so the order of ids has to follow
    // them.
    for (int i = 0; i < 6; ++i) make_text_id(m_Labels[i], ids[i]);
}

CMapPropertiesDrawer::~CMapPropertiesDrawer() {
    for (TextId& label : m_Labels) release_text_id(label);
}

void CMapPropertiesDrawer::layout(const CRectF& rect) {
    const float x = rect.x, y = rect.y, W = rect.width, H = rect.height;
    m_Gap = 0.02f * H;
    m_TitleRect = {x, y, W, 0.09f * H};
    m_Panel.setRect(m_TitleRect);
    m_BarRect = {x, y + H - 0.12f * H, W, 0.12f * H};
    const float top = y + 0.09f * H;
    // Inset by the gap on each side, between the title and the bar.
    m_FieldsRect = {x + m_Gap, top + m_Gap, W - 2 * m_Gap, m_BarRect.y - top - 2 * m_Gap};
    m_Bar.setRect(m_BarRect);
    m_Bar.addItem(CString("T_ID_BACK"));
    // Only To map's index is kept, because its enabled state is set again on every draw.
    m_ToMapItem = m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.setItemEnabled(m_Bar.addItem(CString("T_ID_TIPS")), false);
    m_Bar.addItem(CString("T_ID_OPEN"));
    m_Bar.setBlankWhenDisabled(true);
    m_bLaidOut = 1;
}

void CMapPropertiesDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    const CRectF clip = gc.getClipRect();
    if (!m_bLaidOut) layout(rect);
    m_Panel.draw(gc);
    m_Bar.setItemEnabled(m_ToMapItem, m_bFirstRun == 0);
    m_Bar.draw(gc);

    m_bCopyrightShown = 0;
    const CMapProperties* map = m_pSelectedMap;
    if (!map || !CRectF::intersects(m_FieldsRect, clip)) return;
    // Each field line is a seventh of the fields area high.
    CRectF line{m_FieldsRect.x, m_FieldsRect.y, m_FieldsRect.width, m_FieldsRect.height * 0.142857f};
    const struct {
        Label label;
        const CString& value;
    } fields[] = {
        {nameLabel, map->m_Name},         {buildDateLabel, map->m_ReleaseDate}, {coverageLabel, map->m_Coverage},
        {supplierLabel, map->m_Supplier}, {descriptionLabel, map->m_Description},
    };
    for (const auto& field : fields)
        if (!field.value.empty()) drawField(gc, line, m_Labels[field.label], field.value);
    if (!map->m_Copyright.empty()) drawCopyright(gc, line);
}

void CMapPropertiesDrawer::drawField(CGraphContext& gc, CRectF& line, TextId label, const CString& value) const {
    // b is a margin of 5% of the line height; label and value share one baseline 2b above the
    // line's bottom.
    const float b = 0.05f * line.height;
    const float labelWidth = 0.25f * line.width;
    const float baseline = line.y + line.height - 2 * b;
    const CString labelText = withColon(label);
    float labelSize = 0.6f * (line.height - 2 * b);
    // The returned width is not needed, because the label starts at the left margin.
    fit_font_size_to_width(gc, labelText, labelSize, labelWidth - 2 * b, 1.0f);
    setFill(gc, theme_text_color(false));
    gc.setTextPosition(line.x + b, baseline);
    showText(gc, labelText);

    const CRectF box{line.x + labelWidth + b, line.y + b, 0.75f * line.width - 2 * b, line.height - 2 * b};
    float valueSize = 0.6f * box.height;
    const float width = fit_font_size_to_width(gc, value, valueSize, box.width, 1.0f);
    ColorF colour = theme_text_color(false);
    colour.a = 1.0f;
    setFill(gc, colour);
    // A value that fits is centred in its box; a wider one starts at the box's left edge and runs
    // past its right edge.
    gc.setTextPosition(width <= box.width ? box.x + (box.width - width) / 2 : box.x, baseline);
    showText(gc, value);
    // Moves the shared line down for the next field.
    line.y += line.height;
}

void CMapPropertiesDrawer::drawCopyright(CGraphContext& gc, const CRectF& line) {
    const float c = 0.05f * line.height;
    const CRectF labelBox{line.x + c, line.y + c, 0.25f * line.width - 2 * c, line.height - 2 * c};
    const CString labelText = withColon(m_Labels[copyrightLabel]);
    float labelSize = 0.6f * labelBox.height;
    fit_font_size_to_width(gc, labelText, labelSize, labelBox.width, 1.0f);
    setFill(gc, theme_text_color(false));
    gc.setTextPosition(labelBox.x, labelBox.y + labelBox.height - c);
    showText(gc, labelText);

    const float right = labelBox.x + labelBox.width;
    // The view starts right of the label and 3c below the line's top; its height is the distance
    // from the label box's top to c above the bottom of the fields area.
    const CRectF view{right, line.y + 3 * c, line.width - labelBox.width,
                      m_FieldsRect.y + m_FieldsRect.height - labelBox.y - c};
    const CString& text = m_pSelectedMap->m_Copyright;
    // Set up again only when the text or the rectangle changed, or when the view holds no lines
    // yet, as on the first draw.
    if (text != m_CopyrightText || view != m_CopyrightRect || m_Copyright.lines().empty()) {
        // Lines per page are the view height over the label's font size, at least 1: a view 200
        // high at size 12 gives 16, and a size of 0 gives 1.
        const uint32_t perPage = std::max<uint32_t>(1, labelSize > 0 ? uint32_t(view.height / labelSize) : 1);
        m_Copyright.setup(view, std::vector<CString>{text}, perPage, true);
        m_CopyrightText = text;
        m_CopyrightRect = view;
    }
    m_Copyright.draw(gc);
    m_bCopyrightShown = 1;
}

// Regions are tested in this order, and the first hit wins.
int32_t CMapPropertiesDrawer::hitTest(CPointF point) const {
    if (page_rect_contains(m_FieldsRect, point)) return fieldsRegion;
    if (page_rect_contains(m_TitleRect, point)) return titleRegion;
    if (page_rect_contains(m_BarRect, point)) return barRegion;
    return none;
}

}  // namespace zozodi
