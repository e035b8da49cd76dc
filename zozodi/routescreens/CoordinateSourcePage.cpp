/*
 * Draws the route tab's coordinate source page as four stacked buttons, and turns a press and a
 * release on the same row into an event. The events are: pick on the map, search, use the current
 * position as a new point, or type coordinates. The drawer lays itself out on its first draw
 * inside route_tab_page_rect and relabels its buttons when the language changes. The state finds
 * its drawer, maps points to rows with entryAt, holds input capture from press to release, and
 * acts only when both land on the same entry.
 */
#include "zozodi/routescreens/CoordinateSourcePage.h"

#include <cmath>

#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/routescreens/RouteScreenEvents.h"
#include "zozodi/routescreens/RouteTab.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCoordinateSourceDrawer, CDrawer, "zozodi.drawer.route.coordinate_source")
ZOZODI_REGISTER_CLASS(CCoordinateSourceState, CFrameState, "zozodi.state.route.coordinate_source")

namespace {
// Kept in Entry order, so index i holds the text of entry i.
const char* const kEntryTexts[] = {"T_ID_ON_MAP", "T_ID_SEARCH", "T_ID_GPS_POSITION", "T_ID_COORDINATE"};
// 180 divided by pi; the fix's latitude and longitude are multiplied by it to give degrees.
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace

CCoordinateSourceDrawer::CCoordinateSourceDrawer() {
    // One text id and one empty button per entry, so an entry number indexes both vectors.
    m_Texts.resize(count, nullptr);
    m_Buttons.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        make_text_id(m_Texts[size_t(i)], kEntryTexts[i]);
        m_Buttons.emplace_back(CString(), CRefPtr<CGraphImage>());
    }
    // The constructor registers with the string manager and the destructor removes the drawer
    // again, so no language change reaches a destroyed drawer.
    CStrResMgr::instance().addLanguageListener(this);
}

CCoordinateSourceDrawer::~CCoordinateSourceDrawer() {
    CStrResMgr::instance().removeLanguageListener(this);
    for (TextId& t : m_Texts) release_text_id(t);
}

void CCoordinateSourceDrawer::layout(const CRectF& r) {
    // Margins are 1% of the height. For a height of 200: margin 2, list 196 tall, rows 47 tall (49
    // - 2), and each row starts 49 below the previous one.
    m_Margin = 0.01f * r.height;
    m_ListRect = r;
    CRectF::inflate(m_ListRect, -m_Margin, -m_Margin);
    m_RowWidth = m_ListRect.width;
    m_RowHeight = m_ListRect.height * 0.25f - m_Margin;
    for (int32_t i = 0; i < count; ++i) {
        CButton& b = m_Buttons[size_t(i)];
        b.layout({m_ListRect.x, m_ListRect.y + float(i) * (m_RowHeight + m_Margin), m_RowWidth, m_RowHeight},
                 CButton::iconLeft, false);
        b.setText(text_id_string(m_Texts[size_t(i)]), false);
        // The label font is 39% of the row height; languageChanged uses the same ratio.
        b.setLabelFontSize(false, m_RowHeight * 0.39f);
    }
    // Once this flag is set, entryAt answers and draw stops laying out again.
    m_bLaidOut = true;
}

void CCoordinateSourceDrawer::languageChanged() {
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const CString text = text_id_string(m_Texts[i]);
        // Labels that did not change keep their buttons untouched; a changed one also gets its
        // font size recomputed from the button's current height.
        if (text == m_Buttons[i].label()) continue;
        m_Buttons[i].setText(text, false);
        m_Buttons[i].setLabelFontSize(false, m_Buttons[i].getRect().height * 0.39f);
    }
}

int32_t CCoordinateSourceDrawer::entryAt(CPointF p) const {
    // Dividing by the row height without the margin lets the last rows overrun. With the numbers
    // above, a point 100 below the list top gives trunc(100/47) = 2, and one 190 below gives 4,
    // which equals count.
    if (!m_bLaidOut || m_RowHeight <= 0 || !CRectF::contains(m_ListRect, p.x, p.y)) return -1;
    return int32_t(std::trunc((p.y - m_ListRect.y) / m_RowHeight));
}

void CCoordinateSourceDrawer::pressEntry(int32_t entry) {
    // The earlier press is released only if it was a real entry.
    if (m_Pressed >= 0 && m_Pressed < count) m_Buttons[size_t(m_Pressed)].setPressed(false, true);
    // Any out-of-range entry, -1 or count included, leaves no button pressed.
    m_Pressed = entry >= 0 && entry < count ? entry : -1;
    if (m_Pressed != -1) m_Buttons[size_t(m_Pressed)].setPressed(true, true);
}

void CCoordinateSourceDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // The first draw lays the buttons out inside the route tab's page rectangle.
    if (!m_bLaidOut) layout(route_tab_page_rect(rect));
    const CRectF clip = gc.getClipRect();
    // Only buttons that meet the clip rectangle are redrawn.
    for (CButton& b : m_Buttons)
        if (CRectF::intersects(clip, b.getRect())) b.draw(gc);
}

CCoordinateSourceDrawer* CCoordinateSourceState::sourceDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    // This is null when the state's drawer is not a coordinate source drawer, and onMouse then
    // declines the event.
    return queryAs<CCoordinateSourceDrawer>(own.get());
}

bool CCoordinateSourceState::onMouse(int32_t kind, CPointF point) {
    CCoordinateSourceDrawer* d = sourceDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t entry = d->entryAt(point);
    // Excludes entry == count, the bottom overrun that entryAt can return.
    const bool designates = entry >= 0 && entry < CCoordinateSourceDrawer::count;
    // Kind 1 is handled as a press and kind 2 as a release.
    if (kind == 1) {
        // Above the list (the route tab's strip) belongs to the frame's machine.
        if (entry < 0) return false;
        // A press on the overrun row is still taken but does not capture input.
        m_bPressed = true;
        m_Pressed = designates ? entry : -1;
        if (designates) {
            frame->captureInput();
            d->pressEntry(entry);
        }
        return true;
    }
    // Other kinds, and releases whose press this page did not take, are left to others.
    if (kind != 2 || !m_bPressed) return false;
    m_bPressed = false;
    // Without a capture, as after an overrun press, the release is not acted on.
    if (!frame->isCapturing()) return false;
    frame->releaseInput();
    // A release over a different row than the pressed one does not act.
    if (designates && entry == m_Pressed) {
        d->pressEntry(-1);
        m_Pressed = -1;
        act(entry);
    }
    return true;
}

void CCoordinateSourceState::act(int32_t entry) {
    switch (entry) {
        // The event carries no point; the general route state adds a point only when
        // isRoutePointSet accepts it.
        case CCoordinateSourceDrawer::onMap: postEvent(CRefPtr<CEvent>(new CRouteCoordinateNewEvent)); break;
        case CCoordinateSourceDrawer::search: postEvent(CRefPtr<CEvent>(new CRouteSearchEvent)); break;
        case CCoordinateSourceDrawer::gpsPosition: {
            CLocationFix fix;
            current_location_fix(fix);
            // Converts radians to degrees: a latitude of 0.5 becomes about 28.65.
            const RoutePoint at{float(fix.latitude) * kDegreesPerRadian, float(fix.longitude) * kDegreesPerRadian};
            postEvent(CRefPtr<CEvent>(new CRouteCoordinateNewEvent(at)));
            break;
        }
        case CCoordinateSourceDrawer::coordinate: postEvent(CRefPtr<CEvent>(new CRouteCoordinateEvent)); break;
        default: break;
    }
}

}  // namespace zozodi
