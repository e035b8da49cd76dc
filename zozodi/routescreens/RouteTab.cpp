/*
 * Builds the route tab that lies over the route screen's map. It has a strip of count buttons
 * along its top and, below the strip, one page for each state of CRouteTabFSM. The machine owns
 * the strip and three page states, each with its own drawer. A press and release on the same strip
 * button posts a tab event, the transitions switch the page, and stateChanged marks the matching
 * button active. The plan page lists the controller's plan points kRowsPerPage at a time, with up
 * and down paging buttons; tapping a row posts a centering event for that point.
 * CRouteTabShowEvent sets whether the tab is shown, and while it is hidden the strip is neither
 * drawn nor pressable.
 */
#include "zozodi/routescreens/RouteTab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CoordinateSourcePage.h"
#include "zozodi/routescreens/RouteScreenEvents.h"

namespace zozodi {

// Registers the tab's drawers, states and machine under their dotted names with their framework
// base classes.
ZOZODI_REGISTER_CLASS(CRoutePlanTabDrawer, CDrawer, "zozodi.drawer.route.tab.plan")
ZOZODI_REGISTER_CLASS(CRoutePlanTabState, CFrameState, "zozodi.state.route.tab.plan")
ZOZODI_REGISTER_CLASS(CRouteTabSettingsDrawer, CDrawer, "zozodi.drawer.route.tab.settings")
ZOZODI_REGISTER_CLASS(CRouteTabSettingsState, CFrameState, "zozodi.state.route.tab.settings")
ZOZODI_REGISTER_CLASS(CRouteTabFSM, CFrameFSM, "zozodi.fsm.route.tab")

namespace {

// Uses only c's red, green and blue with an alpha the caller picks, so one theme colour can give
// several shades: 0.15 for row stripes and 0.3 for the empty text.
void setFill(CGraphContext& gc, ColorF c, float alpha) { gc.setFillColor(c.r, c.g, c.b, alpha); }

// The length passed is byteSize() minus one, which leaves out the text's terminating byte.
void showText(CGraphContext& gc, const CString& text, float x, float y) {
    gc.setTextPosition(x, y);
    gc.showText(text.c_str(), text.byteSize() - 1);
}

// The constructor reads one text id per strip index i, from 0 up to count - 1.
const char* const kTabTexts[] = {"T_ID_ROUTE_PLAN", "T_ID_ROUTE_TO", "T_ID_SETTINGS"};

// Draws the strip of the tab's machine over the tab while the tab is asked
// for.
class CRouteTabFrameDrawer : public CDrawer {
public:
    // Holds the machine by reference only; createRouteTab starts the machine before this drawer is
    // made.
    explicit CRouteTabFrameDrawer(CRouteTabFSM& machine) : m_Machine(machine) {}
    // Draws nothing while the tab is hidden. On the first shown draw it lays the strip out over
    // the frame's rect, and it paints the strip only where the clip touches it.
    void draw(const CRectF& rect, CGraphContext& gc) override {
        if (!m_Machine.tabShown()) return;
        CRouteTabStrip& strip = m_Machine.strip();
        gc.setAntialias(true);
        if (!strip.laidOut()) strip.layout(rect);
        if (CRectF::intersects(gc.getClipRect(), strip.rect())) strip.draw(gc);
    }

private:
    // The machine owns the frame that owns this drawer.
    CRouteTabFSM& m_Machine;
};

}  // namespace

// Matches the strip's share of the height in CRouteTabStrip::layout: a tab 400 high has a 40-high
// strip, and its page starts 40 lower and is 360 high.
CRectF route_tab_page_rect(const CRectF& tab) {
    const float strip = 0.1f * tab.height;
    return {tab.x, tab.y + strip, tab.width, tab.height - strip};
}

// ---------------------------------------------------------------- strip

CRouteTabStrip::CRouteTabStrip() {
    // Makes one text id and one blank button per tab. The plan button starts active because the
    // machine's initial state is the plan page.
    m_Buttons.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        make_text_id(m_Texts[size_t(i)], kTabTexts[i]);
        m_Buttons.emplace_back(CString(), CRefPtr<CGraphImage>());
    }
    m_Buttons[plan].setActive(true);
}

// Releases each text id that the constructor made.
CRouteTabStrip::~CRouteTabStrip() {
    for (TextId& t : m_Texts) release_text_id(t);
}

// The strip takes the top tenth of the tab, split into count equal buttons: a tab 600 wide with
// three tabs gives buttons 200 wide. Labels use 39% of the strip's height. m_bLaidOut lets tabAt
// start answering.
void CRouteTabStrip::layout(const CRectF& tab) {
    m_Rect = {tab.x, tab.y, tab.width, 0.1f * tab.height};
    const float w = m_Rect.width / float(count);
    for (int32_t i = 0; i < count; ++i) {
        CButton& b = m_Buttons[size_t(i)];
        b.layout({m_Rect.x + float(i) * w, m_Rect.y, w, m_Rect.height}, CButton::iconLeft, false);
        b.setText(text_id_string(m_Texts[size_t(i)]), false);
        b.setLabelFontSize(false, m_Rect.height * 0.39f);
    }
    m_bLaidOut = true;
}

// Gives -1 before layout or outside the strip. Otherwise the index is the offset divided by the
// button width: offset 450 with buttons 200 wide gives 2. The final range check keeps a rounded
// value at the right edge from passing count - 1.
int32_t CRouteTabStrip::tabAt(CPointF p) const {
    if (!m_bLaidOut || !CRectF::contains(m_Rect, p.x, p.y)) return -1;
    const int32_t tab = int32_t((p.x - m_Rect.x) / (m_Rect.width / float(count)));
    return tab >= 0 && tab < count ? tab : -1;
}

// Unpresses the previous button first. An index out of range leaves no button pressed, so
// press(-1) clears a press.
void CRouteTabStrip::press(int32_t tab) {
    if (m_Pressed >= 0) m_Buttons[size_t(m_Pressed)].setPressed(false, true);
    m_Pressed = tab >= 0 && tab < count ? tab : -1;
    if (m_Pressed >= 0) m_Buttons[size_t(m_Pressed)].setPressed(true, true);
}

// Ignores the active tab and out-of-range indices. It asks for a redraw only after layout, because
// m_Rect is set only there.
void CRouteTabStrip::setActive(int32_t tab) {
    if (tab == m_Active || tab < 0 || tab >= count) return;
    m_Buttons[size_t(m_Active)].setActive(false);
    m_Active = tab;
    m_Buttons[size_t(tab)].setActive(true);
    if (m_bLaidOut) request_redraw(m_Rect);
}

void CRouteTabStrip::draw(CGraphContext& gc) {
    for (CButton& b : m_Buttons) b.draw(gc);
}

// ---------------------------------------------------------------- plan page

CRoutePlanTabDrawer::CRoutePlanTabDrawer() {
    // Each page of the list shows exactly kRowsPerPage rows.
    make_text_id(m_Empty, "T_ID_EMPTY");
    m_List.setRowCount(kRowsPerPage);
}

CRoutePlanTabDrawer::~CRoutePlanTabDrawer() { release_text_id(m_Empty); }

// The list fills the page. Up and down are squares 20% of the page's width at its top-right and
// bottom-right corners: a page 300 wide gets 60 by 60 buttons. Their rects are kept for scrollAt.
void CRoutePlanTabDrawer::layout(const CRectF& r) {
    m_List.setRect(r);
    const float b = 0.2f * r.width;
    m_UpHit = {r.x + r.width - b, r.y, b, b};
    m_DownHit = {r.x + r.width - b, r.y + r.height - b, b, b};
    m_Up.setRect(m_UpHit);
    m_Down.setRect(m_DownHit);
    m_bLaidOut = true;
}

// Copies the plan on every call and keeps the list's paging valid for it. A first row past the end
// moves to the start of the last page: with kRowsPerPage 5 and 7 points, (7 - 1) / 5 * 5 gives 5.
// An empty plan gives 0. A selection past the end is cleared.
CRoutePlan CRoutePlanTabDrawer::currentPlan() {
    CRoutePlan plan = routeController().routePlan();
    const int32_t count = int32_t(plan.points.size());
    int32_t first = m_List.firstRow();
    if (first >= count) first = count > 0 ? (count - 1) / kRowsPerPage * kRowsPerPage : 0;
    m_List.setFirstRow(first);
    if (m_List.selectedRow() >= count) m_List.setSelectedRow(-1);
    return plan;
}

// Both paging buttons are enabled only when the points fill more than one page. The flags mirror
// that state, so scrollAt ignores disabled buttons.
void CRoutePlanTabDrawer::setPaging(size_t count) {
    const bool paging = count > size_t(kRowsPerPage);
    m_Up.setEnabled(paging);
    m_Down.setEnabled(paging);
    m_bUpEnabled = m_bDownEnabled = paging;
}

// Down is tested first, so it wins where the two squares overlap on a short page.
int32_t CRoutePlanTabDrawer::scrollAt(CPointF p) const {
    if (m_bDownEnabled && CRectF::contains(m_DownHit, p.x, p.y)) return down;
    if (m_bUpEnabled && CRectF::contains(m_UpHit, p.x, p.y)) return up;
    return none;
}

// Answers only inside the list after layout, and only for rows below count.
int32_t CRoutePlanTabDrawer::rowAt(CPointF p, size_t count) const {
    if (!m_bLaidOut || !CRectF::contains(m_List.getRect(), p.x, p.y)) return -1;
    const int32_t row = m_List.hitTest(p);
    return row >= 0 && size_t(row) < count ? row : -1;
}

// Moves to the next page only when that page starts at an existing point: with 5 rows and 7
// points, the step from 5 to 10 is refused.
void CRoutePlanTabDrawer::pageDown(size_t count) {
    const int32_t next = m_List.firstRow() + kRowsPerPage;
    if (size_t(next) < count) m_List.setFirstRow(next);
}

// Steps back one page and stops at row 0.
void CRoutePlanTabDrawer::pageUp() { m_List.setFirstRow(std::max(0, m_List.firstRow() - kRowsPerPage)); }

// Marks the first point "S" and the last "F", and numbers the others by their index, so 4 points
// read S, 1, 2, F. A single point is "S" because index 0 is tested first.
CString CRoutePlanTabDrawer::badge(size_t index, size_t count) {
    if (index == 0) return CString("S");
    if (index + 1 == count) return CString("F");
    char text[24];
    std::snprintf(text, sizeof text, "%zu", index);
    return CString(text);
}

// Prints five decimals per coordinate, and two spaces separate latitude from longitude; drawRow
// splits the text on those two spaces when it is too wide.
CString CRoutePlanTabDrawer::coordinates(RoutePoint point) {
    char text[64];
    std::snprintf(text, sizeof text, "N %.5f\xC2\xB0  E %.5f\xC2\xB0", double(point.lat), double(point.lon));
    return CString(text);
}

// Does nothing while hidden, and lays out lazily on the part below the strip. currentPlan runs
// before setPaging and drawList, so the paging is already clamped to the plan that is drawn.
void CRoutePlanTabDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (!m_bVisible) return;
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(route_tab_page_rect(rect));
    setFill(gc, theme_haze_color(), theme_haze_color().a);
    gc.fillRect(m_List.getRect());
    const CRoutePlan plan = currentPlan();
    setPaging(plan.points.size());
    drawList(gc, plan);
    m_Up.draw(gc);
    m_Down.draw(gc);
}

// An empty plan shows the centred T_ID_EMPTY text at 30% alpha, in a font a tenth of the area's
// height. Otherwise rows are drawn from the first row of the current page.
void CRoutePlanTabDrawer::drawList(CGraphContext& gc, const CRoutePlan& plan) {
    const CRectF& area = m_List.getRect();
    if (!CRectF::intersects(gc.getClipRect(), area)) return;
    const ColorF text = theme_text_color(false);
    const size_t count = plan.points.size();
    if (count == 0) {
        const CString empty = text_id_string(m_Empty);
        gc.setFontSize(kThemeFont, 0.1f * area.height);
        setFill(gc, text, 0.3f);
        showText(gc, empty, area.x + (area.width - text_width(gc, empty)) * 0.5f, area.y + area.height * 0.5f);
        return;
    }
    const float line = theme_line_width(true);
    CRectF row{area.x, area.y, m_List.rowWidth(), m_List.rowHeight()};
    // Stops at the last point, so the last page may have fewer than kRowsPerPage rows. Rows
    // outside the clip are skipped, but the loop still moves y on for them.
    for (int32_t i = 0; i < kRowsPerPage; ++i, row.y += m_List.rowHeight()) {
        const int32_t d = m_List.firstRow() + i;
        if (size_t(d) >= count) break;
        CRectF inner = row;
        CRectF::inflate(inner, -line, -line);
        if (!CRectF::intersects(gc.getClipRect(), inner)) continue;
        // Stripes every second row of the page, counted from its top row.
        if (i % 2 == 0) {
            setFill(gc, text, 0.15f);
            gc.fillRect(inner);
        }
        if (d == m_List.selectedRow()) {
            gc.setStrokeColor(text.r, text.g, text.b, 1);
            gc.setLineWidth(line);
            gc.beginPath();
            gc.addRoundedRect(inner, 0.1f, 0.3f);
            gc.drawCurrentPath(kDrawStroke);
        }
        drawRow(gc, inner, size_t(d), plan);
    }
}

// The badge circle is 56% of the row's height, placed 22% down, so it sits centred with 22% above
// and below it.
void CRoutePlanTabDrawer::drawRow(CGraphContext& gc, const CRectF& r, size_t d, const CRoutePlan& plan) {
    const float margin = m_List.margin();
    const float diameter = 0.56f * r.height;
    const CRectF circle{r.x + margin, r.y + 0.22f * r.height, diameter, diameter};
    const ColorF selected = theme_text_color(true);
    gc.setStrokeColor(selected.r, selected.g, selected.b, selected.a);
    gc.setLineWidth(theme_line_width(true));
    gc.beginPath();
    gc.addEllipse(circle);
    gc.drawCurrentPath(kDrawStroke);
    const CString label = badge(d, plan.points.size());
    gc.setFontSize(kThemeFont, 0.7f * diameter);
    setFill(gc, selected, selected.a);
    showText(gc, label, circle.x + (diameter - text_width(gc, label)) * 0.5f, circle.y + 0.72f * diameter);

    const CString place = coordinates(plan.points[d]);
    const ColorF text = theme_text_color(false);
    setFill(gc, text, text.a);
    const float left = circle.x + diameter + margin;
    // The text is centred in the row's width minus the badge, then clamped so it starts after the
    // badge and ends before the right margin.
    const float width = r.width - diameter;
    const float baseline = r.y + 0.86f * r.height;
    // On a narrow tab the line takes a smaller font and keeps between the
    // badge and the row's right edge rather than running over both; where
    // even the smallest font is too wide, latitude and longitude take a
    // line each.
    const float room = r.x + r.width - margin - left;
    float size = 0.26f * r.height;
    shrink_font_to_width(gc, place, size, room, 1.0f);
    gc.setFontSize(kThemeFont, size);
    if (const float w = text_width(gc, place); w <= room) {
        showText(gc, place, std::clamp(left + (width - w) * 0.5f, left, std::max(left, left + room - w)), baseline);
        return;
    }
    // Without the two-space gap, the second line is empty and the whole text stays on the first
    // line.
    const std::string_view all = place.view();
    const size_t split = all.find("  ");
    const CString lines[2] = {CString::fromBytes(all.substr(0, split)),
                              CString::fromBytes(all.substr(split == std::string_view::npos ? all.size() : split + 2))};
    // Starts again from the full size and shrinks it until both lines fit, down to a 0.1 limit.
    // Both lines share the resulting size.
    size = 0.26f * r.height;
    for (const CString& line : lines) shrink_font_to_width(gc, line, size, room, 0.1f);
    gc.setFontSize(kThemeFont, size);
    // The first line sits 1.2 font sizes above the second, which keeps the single-line baseline.
    showText(gc, lines[0], left, baseline - 1.2f * size);
    showText(gc, lines[1], left, baseline);
}

// Gives null when the state's drawer is not a plan drawer. Every caller checks for that.
CRoutePlanTabDrawer* CRoutePlanTabState::planDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CRoutePlanTabDrawer>(own.get());
}

// Only CRouteTabShowEvent has an effect. Its transition from the plan page back to itself brings
// it here, and it shows or hides both the drawer and the frame.
void CRoutePlanTabState::onReenter(CRefPtr<CEvent>& event) {
    auto* show = queryAs<CRouteTabShowEvent>(event.get());
    if (!show) return;
    if (CRoutePlanTabDrawer* d = planDrawer()) d->setVisible(show->m_Show != 0);
    if (CRefPtr<CFrame> frame = getFrame()) frame->setVisible(show->m_Show != 0, true);
}

// Kind 1 is handled as the press and kind 2 as the release. Either is refused while the page is
// hidden or not set up.
bool CRoutePlanTabState::onMouse(int32_t kind, CPointF point) {
    CRoutePlanTabDrawer* d = planDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !d->visible() || !frame) return false;
    if (kind == 1) {
        // The strip above the page is the machine's.
        if (!CRectF::contains(d->list().getRect(), point.x, point.y)) return false;
        // Captures input so that the release reaches this state even when it ends off the list.
        m_bPressed = true;
        frame->captureInput();
        const CRoutePlan plan = d->currentPlan();
        m_PressedScroll = d->scrollAt(point);
        if (m_PressedScroll != CRoutePlanTabDrawer::none) {
            d->scrollButton(m_PressedScroll).setPressed(true, true);
        } else if (const int32_t row = d->rowAt(point, plan.points.size()); row >= 0) {
            d->list().setSelectedRow(row);
            request_redraw(d->list().pageRowRect(row));
        }
        return true;
    }
    // A release of the strip's press is the machine's.
    if (kind != 2 || !m_bPressed) return false;
    m_bPressed = false;
    // A release after capture was lost does nothing beyond clearing m_bPressed.
    if (!frame->isCapturing()) return false;
    frame->releaseInput();
    const CRoutePlan plan = d->currentPlan();
    const int32_t scroll = d->scrollAt(point);
    if (m_PressedScroll != CRoutePlanTabDrawer::none) d->scrollButton(m_PressedScroll).setPressed(false, true);
    m_PressedScroll = CRoutePlanTabDrawer::none;
    // The action follows where the release lands, not the press. A paging button turns the page, a
    // row posts a centering event and clears the selection, and anywhere else only clears a
    // selection left by the press.
    if (scroll == CRoutePlanTabDrawer::down) {
        d->pageDown(plan.points.size());
        request_redraw(frame->getRect());
    } else if (scroll == CRoutePlanTabDrawer::up) {
        d->pageUp();
        request_redraw(frame->getRect());
    } else if (const int32_t row = d->rowAt(point, plan.points.size()); row >= 0) {
        postEvent(CRefPtr<CEvent>(new CRouteCenteringEvent(plan.points[size_t(row)])));
        d->list().setSelectedRow(-1);
        request_redraw(frame->getRect());
    } else if (d->list().selectedRow() >= 0) {
        d->list().setSelectedRow(-1);
        request_redraw(frame->getRect());
    }
    return true;
}

// ---------------------------------------------------------------- settings page

CRouteTabSettingsDrawer::CRouteTabSettingsDrawer() { make_text_id(m_Empty, "T_ID_EMPTY"); }

CRouteTabSettingsDrawer::~CRouteTabSettingsDrawer() { release_text_id(m_Empty); }

// Insets a selector in the top fifth of the page by 2% of its height. The selector holds only the
// T_ID_EMPTY item, which is selected.
void CRouteTabSettingsDrawer::layout(const CRectF& r) {
    const float m = 0.02f * r.height;
    CRectF at{r.x, r.y, r.width, 0.2f * r.height};
    CRectF::inflate(at, -m, -m);
    m_Selector.setRect(at);
    m_Selector.clearItems();
    m_Selector.addItem(text_id_string(m_Empty), 0);
    m_Selector.setSelection(0);
    m_bLaidOut = true;
}

void CRouteTabSettingsDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(route_tab_page_rect(rect));
    // Draws the selector only where the clip touches it.
    if (CRectF::intersects(gc.getClipRect(), m_Selector.getRect())) m_Selector.draw(m_Selector.getRect(), gc, false);
}

// ---------------------------------------------------------------- machine

CRouteTabFSM::CRouteTabFSM()
    : m_Plan(new CRoutePlanTabState), m_Source(new CCoordinateSourceState), m_Settings(new CRouteTabSettingsState) {
    // Each page state gets its own drawer, and the frame drawer draws only the strip.
    planPage()->setDrawer(CRefPtr<CDrawer>(new CRoutePlanTabDrawer));
    sourcePage()->setDrawer(CRefPtr<CDrawer>(new CCoordinateSourceDrawer));
    settingsPage()->setDrawer(CRefPtr<CDrawer>(new CRouteTabSettingsDrawer));
    const auto add = [this](const CRefPtr<CFSMState>& from, const CClassInfo& event, const CRefPtr<CFSMState>& to) {
        addTransition(from, &event, to);
    };
    // Each page can move to either of the other two. CRouteTabShowEvent has a transition only from
    // the plan page, to itself.
    add(m_Plan, CRouteTabSourceEvent::classInfo(), m_Source);
    add(m_Plan, CRouteTabSettingsEvent::classInfo(), m_Settings);
    add(m_Plan, CRouteTabShowEvent::classInfo(), m_Plan);
    add(m_Source, CRouteTabPlanEvent::classInfo(), m_Plan);
    add(m_Source, CRouteTabSettingsEvent::classInfo(), m_Settings);
    add(m_Settings, CRouteTabPlanEvent::classInfo(), m_Plan);
    add(m_Settings, CRouteTabSourceEvent::classInfo(), m_Source);
}

// Starts on the plan page, which agrees with the strip's initial active button.
void CRouteTabFSM::getInitialState(CRefPtr<CFSMState>& state) { state = m_Plan; }

// Records every show event's flag before dispatch, whatever the current state. While the tab is
// hidden, it drops a request to show this machine's frames.
void CRouteTabFSM::handle(CRefPtr<CEvent>& event) {
    if (!event) return;
    if (auto* show = queryAs<CRouteTabShowEvent>(event.get())) m_bTabShown = show->m_Show != 0;
    // The route screen shows the frames over its map once the map is drawn,
    // in every mode: the tab's frame only when the tab is asked for.
    if (auto* frames = queryAs<CShowFrameEvent>(event.get());
        frames && frames->m_TargetClass == getClass() && frames->m_Show && !m_bTabShown)
        return;
    CFrameFSM::handle(event);
}

// Keeps the strip's active button equal to the current page after each change of state.
void CRouteTabFSM::stateChanged(CFSMState* state) {
    CFrameFSM::stateChanged(state);
    if (state == m_Plan.get()) m_Strip.setActive(CRouteTabStrip::plan);
    if (state == m_Source.get()) m_Strip.setActive(CRouteTabStrip::source);
    if (state == m_Settings.get()) m_Strip.setActive(CRouteTabStrip::settings);
}

// A press on a strip button captures input and marks that button pressed. A release clears the
// press and releases the capture, then posts the tab's event only when it lands on the button that
// was pressed.
bool CRouteTabFSM::onMouse(int32_t kind, CPointF point) {
    CFrame* tab = frame();
    if (!tab) return false;
    // A press taken while the tab was shown still gets its release.
    if (!m_bTabShown && !(kind == 2 && m_Strip.pressed() >= 0)) return false;
    const int32_t under = m_Strip.tabAt(point);
    if (kind == 1) {
        if (under < 0) return false;
        tab->captureInput();
        m_Strip.press(under);
        return true;
    }
    if (kind != 2 || m_Strip.pressed() < 0) return false;
    const int32_t pressed = m_Strip.pressed();
    m_Strip.press(-1);
    if (tab->isCapturing()) tab->releaseInput();
    // A release on another button, or off the strip, cancels the press without switching.
    if (under != pressed) return true;
    switch (under) {
        case CRouteTabStrip::plan: postEvent(CRefPtr<CEvent>(new CRouteTabPlanEvent)); break;
        case CRouteTabStrip::source: postEvent(CRefPtr<CEvent>(new CRouteTabSourceEvent)); break;
        // Any other index, that is the settings button, posts the settings event.
        default: postEvent(CRefPtr<CEvent>(new CRouteTabSettingsEvent)); break;
    }
    return true;
}

// Starts the machine before handing it to the frame and to the frame drawer, which holds it by
// reference. The frame keeps it through setFSM.
CRefPtr<CFrame> createRouteTab(const CRectF& rect) {
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(rect);
    CRefPtr<CRouteTabFSM> fsm(new CRouteTabFSM());
    fsm->start();
    frame->setDrawer(CRefPtr<CDrawer>(new CRouteTabFrameDrawer(*fsm)));
    frame->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
    return frame;
}

}  // namespace zozodi
