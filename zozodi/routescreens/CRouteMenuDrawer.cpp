/*
 * Lays out and draws the route menus: a caption, an info line, a two-column grid of buttons and a
 * bar at the bottom, all sized as fractions of the given height. draw lays out on its first call,
 * then paints the caption, the bar, the info line for a plan of at least two points and each shown
 * button inside the clip. zoneAt maps a point to a button index or to the info, caption or bar
 * zone. Subclasses supply the button specs and bar texts, and may hide or enable buttons through
 * buttonShown and updateButtons.
 */
#include "zozodi/routescreens/CRouteMenuDrawer.h"

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/routescreens/RoutePointAdding.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteGeneralDrawer, CRouteMenuDrawer, "zozodi.drawer.route.general")
ZOZODI_REGISTER_CLASS(CRouteAddPointDrawer, CRouteMenuDrawer, "zozodi.drawer.route.addpoint")

namespace {

// A point in the rectangle, its left edge included; the edges between the
// caption, the rows and the bar belong to none of them.
bool holds(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

}  // namespace

// Creates one TextId per spec, and each button starts with an empty label until layout sets its
// text. The language listener added here is removed by the destructor.
CRouteMenuDrawer::CRouteMenuDrawer(std::vector<ButtonSpec> buttons, std::vector<const char*> barItems, bool besideInfo)
    : m_Specs(std::move(buttons)), m_BarItems(std::move(barItems)), m_bBesideInfo(besideInfo) {
    m_Texts.resize(m_Specs.size(), nullptr);
    m_Buttons.reserve(m_Specs.size());
    for (size_t i = 0; i < m_Specs.size(); ++i) {
        make_text_id(m_Texts[i], m_Specs[i].textId);
        m_Buttons.emplace_back(CString(), CRefPtr<CGraphImage>());
    }
    make_text_id(m_KmText, "T_ID_KM_SHORT");
    make_text_id(m_MeterText, "T_ID_METER_SHORT");
    CStrResMgr::instance().addLanguageListener(this);
}

CRouteMenuDrawer::~CRouteMenuDrawer() {
    CStrResMgr::instance().removeLanguageListener(this);
    for (TextId& t : m_Texts) release_text_id(t);
    release_text_id(m_KmText);
    release_text_id(m_MeterText);
}

// With a height of 500, the gap a is 10, the caption 45 and the bar 60 at y 440. Each row is then
// ((440 - 45) - 10) * 0.25 - 10 = 86.25. The info line sits at y 55, and grid row n starts (n + 1)
// * 96.25 below it. Even-indexed buttons go to the left column, odd ones to the right.
void CRouteMenuDrawer::layout(const CRectF& r) {
    const float a = 0.02f * r.height;
    m_TitleRect = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_TitleRect);
    const CRectF barRect{r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    // The bar is rebuilt on every layout so its items are not added twice.
    m_Bar = CItemList();
    m_Bar.setRect(barRect);
    for (const char* id : m_BarItems) m_Bar.addItem(CString(id));
    const float top = r.y + 0.09f * r.height;
    const float row = ((barRect.y - top) - a) * 0.25f - a;
    const float column = (r.width - 3 * a) * 0.5f;
    m_InfoRect = {r.x, top + a, m_bBesideInfo ? 0.6f * r.width : r.width, row};
    size_t first = 0;
    // Beside the info line, the first button takes the right 40% less two gaps, and the grid
    // starts with the next button.
    if (m_bBesideInfo && !m_Buttons.empty()) {
        m_Buttons[0].layout({r.x + a + 0.6f * r.width, m_InfoRect.y, 0.4f * r.width - 2 * a, row}, CButton::iconLeft, false);
        first = 1;
    }
    for (size_t i = first; i < m_Buttons.size(); ++i) {
        const size_t k = i - first;
        const float y = m_InfoRect.y + float(k / 2 + 1) * (row + a);
        const float x = r.x + (k % 2 == 0 ? a : 2 * a + column);
        m_Buttons[i].layout({x, y, column, row}, CButton::iconLeft, false);
    }
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        m_Buttons[i].setText(text_id_string(m_Texts[i]), false);
        m_Buttons[i].setLabelFontSize(false, m_Buttons[i].getRect().height * 0.39f);
        // Only specs marked disabled are disabled here; the others keep their state, which
        // updateButtons may change.
        if (!m_Specs[i].enabled) m_Buttons[i].setEnabled(false);
    }
    m_bLaidOut = true;
}

void CRouteMenuDrawer::languageChanged() {
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const CString text = text_id_string(m_Texts[i]);
        // Only labels whose text changed are reset.
        if (text == m_Buttons[i].label()) continue;
        m_Buttons[i].setText(text, false);
        m_Buttons[i].setLabelFontSize(false, m_Buttons[i].getRect().height * 0.39f);
    }
}

bool CRouteMenuDrawer::buttonShown(int32_t) const { return true; }

void CRouteMenuDrawer::updateButtons(bool) {}

// Buttons are tested first. A point on a disabled or hidden button gives -1 rather than falling
// through to the other zones.
int32_t CRouteMenuDrawer::zoneAt(CPointF p) const {
    for (int32_t i = 0; i < buttonCount(); ++i) {
        if (!holds(button(i).getRect(), p)) continue;
        return button(i).isEnabled() && buttonShown(i) ? i : -1;
    }
    if (holds(m_InfoRect, p)) return infoZone();
    if (holds(m_TitleRect, p)) return titleZone();
    if (holds(m_Bar.getRect(), p)) return barZone();
    return -1;
}

// Indices out of range are only recorded; nothing is pressed or released for them.
void CRouteMenuDrawer::pressButton(int32_t index) {
    if (m_Pressed == index) return;
    if (m_Pressed >= 0 && m_Pressed < buttonCount()) button(m_Pressed).setPressed(false, true);
    m_Pressed = index;
    if (index >= 0 && index < buttonCount()) button(index).setPressed(true, true);
}

void CRouteMenuDrawer::drawInfoLine(CGraphContext& gc) {
    const CString line = route_info_line(currentRoutePlan(), text_id_string(m_MeterText), text_id_string(m_KmText));
    if (line.empty()) return;
    // The font starts at 70% of the caption's height and is shrunk to fit 90% of the info width.
    // The text is centred and drawn 62% of the way down.
    float size = 0.7f * m_TitleRect.height;
    fit_font_size_to_width(gc, line, size, 0.9f * m_InfoRect.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    const float width = text_width(gc, line);
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, c.a);
    gc.setTextPosition(m_InfoRect.x + (m_InfoRect.width - width) * 0.5f,
                       m_InfoRect.y + m_InfoRect.height - 0.38f * m_InfoRect.height);
    show_text(gc, line);
}

void CRouteMenuDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Lays out only once, with the first rectangle drawn; later rectangles do not change the
    // layout.
    if (!m_bLaidOut) layout(rect);
    const CRectF clip = gc.getClipRect();
    m_TitlePanel.draw(gc);
    m_Bar.draw(gc);
    const bool hasRoute = currentRoutePlan().points.size() >= 2;
    if (hasRoute && CRectF::intersects(clip, m_InfoRect)) drawInfoLine(gc);
    // Runs before the buttons are drawn, so their shown and enabled state matches the current
    // plan.
    updateButtons(hasRoute);
    for (int32_t i = 0; i < buttonCount(); ++i)
        if (buttonShown(i) && CRectF::intersects(clip, button(i).getRect())) button(i).draw(gc);
}

// ---------------------------------------------------------------- the two menus

CRouteGeneralDrawer::CRouteGeneralDrawer()
    : CRouteMenuDrawer({{"T_ID_ROUTE_REMOVE", true},
                        {"T_ID_ON_MAP", true},
                        {"T_ID_ROUTE_HISTORY", false},
                        {"T_ID_ROUTE_TO", true},
                        {"T_ID_ROUTE_PLAN", true},
                        {"T_ID_ROUTE_REVERSE", false},
                        {"T_ID_BOOKMARKS", false}},
                       {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_SETTINGS"}, true) {}

// The remove button shows only when the last draw found a plan of at least two points.
bool CRouteGeneralDrawer::buttonShown(int32_t index) const { return index != remove || m_bHasRoute; }

void CRouteGeneralDrawer::updateButtons(bool hasRoute) {
    m_bHasRoute = hasRoute;
    button(onMap).setEnabled(hasRoute);
    button(plan).setEnabled(hasRoute);
}

CRouteAddPointDrawer::CRouteAddPointDrawer()
    : CRouteMenuDrawer({{"T_ID_SEARCH", true},
                        {"T_ID_ON_MAP", true},
                        {"T_ID_COORDINATE", true},
                        {"T_ID_EMPTY", false},
                        {"T_ID_BOOKMARKS", false},
                        {"T_ID_ROUTE_HISTORY", false}},
                       {"T_ID_BACK", "T_ID_TO_MAP"}, false) {}

}  // namespace zozodi
