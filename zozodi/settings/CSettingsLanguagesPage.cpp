/*
 * Drives the settings screen's language list. The state turns presses and releases into row, bar
 * and page-arrow actions, and the drawer lays out the page, builds one button per language and
 * pages through them four at a time. A press records its area and captures input; the release acts
 * only when it lands in the same area, and then every pressed look is cleared. The drawer's first
 * visible row and pressed row are shared by hit testing, drawing and redraw requests, and enter
 * resets the list to its first page.
 */
#include "zozodi/settings/CSettingsLanguagesPage.h"

#include <cmath>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CImgResMgr.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/LanguageChoice.h"
#include "zozodi/settings/PageGeometry.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsLanguagesState, CFrameState, "zozodi.frame.state.settings.languages")
ZOZODI_REGISTER_CLASS(CSettingsLanguagesDrawer, CDrawer, "zozodi.drawer.settings.languages")

namespace {

// Language i shows the flag image whose id is kFirstFlag + i.
constexpr int64_t kFirstFlag = 210001;

CRectF grownByThickLine(CRectF r) {
    // Rounds the thick line width to the nearest whole number, so 2.6 becomes 3, and grows the
    // rectangle by that amount so that redraws cover the frame drawn around a button.
    const float s = std::trunc(theme_line_width(true) + 0.5f);
    CRectF::inflate(r, s, s);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- state

void CSettingsLanguagesState::enter(CRefPtr<CEvent>&) {
    // The title pushed here is popped in leave, so enter and leave must come in pairs.
    push_screen_title(CString("T_ID_LANGUAGES"));
    CRefPtr<CDrawer> own = getStateDrawer();
    if (auto* drawer = queryAs<CSettingsLanguagesDrawer>(own.get())) drawer->setFirstVisible(0);
}

void CSettingsLanguagesState::leave(CRefPtr<CEvent>&) { pop_screen_title(); }

bool CSettingsLanguagesState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getStateDrawer();
    auto* drawer = queryAs<CSettingsLanguagesDrawer>(own.get());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const int32_t area = drawer->hitTest(point);
    if (kind == 1) {
        m_PressedArea = area;
        if (area == CSettingsLanguagesDrawer::noArea) return false;
        frame->captureInput();
        switch (area) {
            case CSettingsLanguagesDrawer::listArea:
                // rowAt adds the first visible row, so on the second page a tap in the top slot
                // gives row 4.
                m_SelectedRow = drawer->rowAt(point);
                // Below the last language there is nothing to press.
                if (m_SelectedRow >= int32_t(drawer->buttons().size())) m_SelectedRow = -1;
                drawer->setPressedRow(m_SelectedRow);
                break;
            case CSettingsLanguagesDrawer::barArea:
                drawer->itemBar().setPressed(drawer->itemBar().hitTest(point), false);
                break;
            case CSettingsLanguagesDrawer::upArea: drawer->upButton().setPressed(true, true); break;
            case CSettingsLanguagesDrawer::downArea: drawer->downButton().setPressed(true, true); break;
            default: break;
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // A press and a release in different areas do nothing but the clean-up below.
    if (area == m_PressedArea) {
        switch (area) {
            case CSettingsLanguagesDrawer::listArea: {
                const int32_t row = m_SelectedRow;
                drawer->setPressedRow(-1);
                m_SelectedRow = -1;
                // A tap below the last language chooses nothing.
                if (row < 0 || row >= CStrResMgr::instance().count()) break;
                // The row is made current and then stored, and the same event as Back is posted.
                language_select(row);
                language_store(row);
                postEvent(CRefPtr<CEvent>(new CSettingsLanguagesEvent()));
                break;
            }
            case CSettingsLanguagesDrawer::barArea:
                switch (drawer->itemBar().hitTest(point)) {
                    case CSettingsLanguagesDrawer::barBack:
                        postEvent(CRefPtr<CEvent>(new CSettingsLanguagesEvent()));
                        break;
                    // To map unwinds to the root with an empty event.
                    case CSettingsLanguagesDrawer::barToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                    default: break;
                }
                drawer->itemBar().setPressed(-1, false);
                break;
            case CSettingsLanguagesDrawer::upArea:
                drawer->upButton().setPressed(false, true);
                drawer->previousPage();
                drawer->redrawList();
                break;
            case CSettingsLanguagesDrawer::downArea:
                drawer->downButton().setPressed(false, true);
                drawer->nextPage();
                drawer->redrawList();
                break;
            default: break;
        }
    }
    // A release elsewhere leaves no look pressed either.
    if (drawer->pressedRow() != -1) drawer->setPressedRow(-1);
    if (drawer->upButton().isPressed()) drawer->upButton().setPressed(false, true);
    if (drawer->downButton().isPressed()) drawer->downButton().setPressed(false, true);
    m_PressedArea = -1;
    return true;
}

// ---------------------------------------------------------------- drawer

void CSettingsLanguagesDrawer::layout(const CRectF& r, CGraphContext& gc) {
    // On a 480-high page the margin is 4.8, the title 43.2 and the bar starts at 422.4. The list
    // starts at y 48 and is 375.6 high, with rows 89.1 high on a 93.9 step, so four rows end at
    // 418.8, inside the list.
    const float m = 0.01f * r.height;
    m_Gap = m;
    m_Title = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Title);
    m_Bar = {r.x, r.y + 0.88f * r.height, r.width, 0.12f * r.height};
    // The bar is rebuilt from scratch so that repeated layouts do not add its items twice.
    m_ItemBar = CItemList();
    m_ItemBar.setRect(m_Bar);
    m_ItemBar.addItem(CString("T_ID_BACK"));
    m_ItemBar.addItem(CString("T_ID_TO_MAP"));
    const float top = r.y + 0.09f * r.height;
    // The list takes the middle half of the width, which leaves room on the right for the arrows.
    m_List = {r.x + 0.25f * r.width, top + m, 0.5f * r.width, m_Bar.y - top - 0.75f * m};
    m_RowWidth = m_List.width;
    m_RowHeight = m_List.height * 0.25f - m;
    // The names are not translated: each language shows its own.
    CStrResMgr& texts = CStrResMgr::instance();
    m_Buttons.clear();
    m_Buttons.reserve(size_t(std::max(0, texts.count())));
    // The buttons are rebuilt on each layout; each flag's image id is released once its image has
    // been taken.
    for (int i = 0; i < texts.count(); ++i) {
        ImageId flag = nullptr;
        make_image_id(flag, kFirstFlag + i);
        m_Buttons.emplace_back(texts.languageName(i), image_id_image(flag, &gc));
        release_image_id(flag);
    }
    // The arrows are shown and hit-testable only when there are more than four languages.
    m_bPaging = m_RowsPerPage < int32_t(m_Buttons.size());
    const float s = 0.14f * r.width;
    m_Up = {r.x + r.width - s, top, s, s};
    m_Down = {r.x + r.width - s, m_Bar.y - s, s, s};
    m_UpButton.setRect(m_Up);
    m_UpButton.setVisible(m_bPaging);
    m_DownButton.setRect(m_Down);
    m_DownButton.setVisible(m_bPaging);
    m_bLaidOut = true;
}

CRectF CSettingsLanguagesDrawer::rowRect(int32_t row) const {
    return {m_List.x, m_List.y + float(row - m_FirstVisible) * (m_RowHeight + m_Gap), m_RowWidth, m_RowHeight};
}

void CSettingsLanguagesDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    // Layout runs only until it has once set m_bLaidOut, so the rectangle and the languages of
    // that first draw stay in use.
    if (!m_bLaidOut) layout(rect, gc);
    gc.setAntialias(true);
    m_TitlePanel.draw(gc);
    m_ItemBar.draw(gc);
    // Only the rows of the current page that exist are drawn, and each is marked pressed when it
    // is the pressed row.
    for (int32_t i = m_FirstVisible; i < m_FirstVisible + m_RowsPerPage && i < int32_t(m_Buttons.size()); ++i) {
        const CRectF row = rowRect(i);
        if (!CRectF::intersects(clip, row)) continue;
        CButton& button = m_Buttons[size_t(i)];
        button.layout(row, CButton::iconLeft, false);
        button.setPressed(i == m_PressedRow, false);
        button.draw(gc);
    }
    m_UpButton.draw(gc);
    m_DownButton.draw(gc);
}

int32_t CSettingsLanguagesDrawer::hitTest(CPointF p) const {
    if (page_rect_contains(m_List, p)) return listArea;
    if (page_rect_contains(m_Title, p)) return titleArea;
    if (page_rect_contains(m_Bar, p)) return barArea;
    if (m_bPaging && page_rect_contains(m_Up, p)) return upArea;
    if (m_bPaging && page_rect_contains(m_Down, p)) return downArea;
    return noArea;
}

int32_t CSettingsLanguagesDrawer::rowAt(CPointF p) const {
    if (!page_rect_contains(m_List, p)) return -1;
    // The division truncates, so a point in the gap below a row counts as that row. With a 93.9
    // step, a point 150 below the list top gives slot 1, to which the first visible row is added.
    return int32_t((p.y - m_List.y) / (m_RowHeight + m_Gap)) + m_FirstVisible;
}

void CSettingsLanguagesDrawer::setPressedRow(int32_t row) {
    // Both the new and the previous pressed row are redrawn so that the pressed look moves; -1
    // only clears it.
    if (row != -1) request_redraw(grownByThickLine(rowRect(row)));
    if (m_PressedRow != -1 && m_PressedRow != row) request_redraw(grownByThickLine(rowRect(m_PressedRow)));
    m_PressedRow = row;
}

void CSettingsLanguagesDrawer::nextPage() {
    // With six languages, stepping from a first row of 4 to 8 finds no language there, so it goes
    // back to 4.
    m_FirstVisible += m_RowsPerPage;
    // The last page stays.
    if (int32_t(m_Buttons.size()) < m_FirstVisible + 1) m_FirstVisible -= m_RowsPerPage;
}

// Clamped at 0, so paging back never goes before the first page.
void CSettingsLanguagesDrawer::previousPage() { m_FirstVisible = std::max(0, m_FirstVisible - m_RowsPerPage); }

void CSettingsLanguagesDrawer::redrawList() const { request_redraw(grownByThickLine(m_List)); }

}  // namespace zozodi
