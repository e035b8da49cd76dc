/*
 * Lays out and runs the screen for choosing a keyboard layout. The drawer splits its rectangle
 * into a title strip, a bottom bar with back and to-map items, a grid of one button per layout,
 * and page-up and page-down buttons at the right. The grid is paged: m_First is the first button
 * shown, and each page holds rows × columns buttons. The state maps a press and its release in the
 * same area to an action, such as choosing the layout under the press, going back, leaving for the
 * map or turning the page. It repaints through the drawer's grown rectangles.
 */
#include "zozodi/search/CKeyboardLanguagesScreen.h"

#include <cmath>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CKeyboardFSM.h"
#include "zozodi/search/KeyboardEvents.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CKeyboardLanguagesDrawer, CDrawer, "zozodi.drawer.keyboard.languages")
ZOZODI_REGISTER_CLASS(CKeyboardLanguagesState, CFrameState, "zozodi.frame.state.keyboard.languages")

namespace {

// Widens the rectangle by the rounded theme line width on every side, so a redraw also covers a
// frame line of up to that width around it.
CRectF grown(const CRectF& r) {
    const float by = std::round(theme_line_width(true));
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

}  // namespace

// --- CKeyboardLanguagesDrawer

CKeyboardLanguagesDrawer::CKeyboardLanguagesDrawer() : CKeyboardLanguagesDrawer(KeyboardLayouts::instance()) {}

CKeyboardLanguagesDrawer::CKeyboardLanguagesDrawer(KeyboardLayouts& layouts) : m_pLayouts(&layouts) {}

// Sizes are fractions of the height. Example: with h = 100 and w = 200, the margin is 1, the grid
// is 171 × 77, rows are 77 / 24 → 3, columns are 171 / 42 → 4, and cells are 41.75 × 24.67, giving
// 12 buttons a page. std::max keeps at least one row and one column. The buttons and names are
// rebuilt in layout order, so index i of either is layout i.
void CKeyboardLanguagesDrawer::layout(const CRectF& r) {
    const float h = r.height, w = r.width;
    m_Margin = 0.01f * h;
    m_Areas[title] = {r.x, r.y, w, 0.09f * h};
    m_Title.setRect(m_Areas[title]);
    m_Areas[bar] = {r.x, r.y + h - 0.12f * h, w, 0.12f * h};
    const float barTop = m_Areas[bar].y;
    m_Areas[grid] = {r.x + m_Margin, r.y + 0.09f * h + m_Margin, w - 0.14f * w - m_Margin,
                     barTop - (r.y + 0.09f * h) - 2 * m_Margin};
    m_Rows = std::max<int32_t>(1, int32_t(uint32_t(m_Areas[grid].height / (0.24f * h))));
    m_Columns = std::max<int32_t>(1, int32_t(uint32_t(m_Areas[grid].width / (0.42f * h))));
    m_CellWidth = m_Areas[grid].width / float(m_Columns) - m_Margin;
    m_CellHeight = m_Areas[grid].height / float(m_Rows) - m_Margin;
    m_Buttons.clear();
    m_Names.clear();
    for (int32_t i = 0; i < m_pLayouts->count(); ++i) {
        const KeyboardLayout* l = m_pLayouts->layout(i);
        m_Buttons.push_back(std::make_unique<CButton>(l->fullName, CRefPtr<CGraphImage>()));
        m_Names.push_back(l->name);
    }
    m_Bar = CItemList();
    m_Bar.setRect(m_Areas[bar]);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    // When every button fits on one page, the page buttons are disabled and hidden, and the hit
    // test skips their areas.
    m_bMorePages = m_Rows * m_Columns < m_pLayouts->count();
    const float side = 0.14f * w;
    m_Areas[pageUp] = {r.x + w - side, r.y + 0.09f * h, side, side};
    m_Areas[pageDown] = {r.x + w - side, barTop - side, side, side};
    m_PageUp.setRect(m_Areas[pageUp]);
    m_PageDown.setRect(m_Areas[pageDown]);
    m_PageUp.setEnabled(m_bMorePages);
    m_PageDown.setEnabled(m_bMorePages);
    m_PageUp.setVisible(m_bMorePages);
    m_PageDown.setVisible(m_bMorePages);
    m_bLaidOut = true;
}

// Positions are row-major from m_First. Example: with 4 columns and m_First 12, index 17 is cell 5
// of the page, which is column 1, row 1.
CRectF CKeyboardLanguagesDrawer::buttonRect(int32_t index) const {
    const int32_t onPage = index - m_First;
    const int32_t column = onPage % m_Columns, row = onPage / m_Columns;
    return {m_Areas[grid].x + float(column) * (m_CellWidth + m_Margin),
            m_Areas[grid].y + float(row) * (m_CellHeight + m_Margin), m_CellWidth, m_CellHeight};
}

// An index outside the names gives an empty string.
CString CKeyboardLanguagesDrawer::layoutName(int32_t index) const {
    return index >= 0 && index < int32_t(m_Names.size()) ? m_Names[size_t(index)] : CString();
}

// The layout runs only on the first draw; later calls with another rectangle keep the first
// geometry. Only buttons on the current page that meet the clip rectangle are laid out and
// painted.
void CKeyboardLanguagesDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (!m_bLaidOut) layout(rect);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    const CRectF clip = gc.getClipRect();
    const int32_t end = std::min<int32_t>(m_First + m_Rows * m_Columns, buttonCount());
    for (int32_t i = m_First; i < end; ++i) {
        const CRectF cell = buttonRect(i);
        if (!CRectF::intersects(cell, clip)) continue;
        CButton& button = *m_Buttons[size_t(i)];
        button.layout(cell, 1, false);
        button.setPressed(i == m_Pressed, false);
        button.setActive(i == m_pLayouts->currentIndex());
        button.draw(gc);
    }
    m_PageUp.draw(gc);
    m_PageDown.draw(gc);
}

// Gives -1 outside the grid or in the margins between cells.
int32_t CKeyboardLanguagesDrawer::buttonAt(CPointF point) const {
    if (!tap_area_holds(m_Areas[grid], point)) return -1;
    const int32_t end = std::min<int32_t>(m_First + m_Rows * m_Columns, buttonCount());
    for (int32_t i = m_First; i < end; ++i)
        if (tap_area_holds(buttonRect(i), point)) return i;
    return -1;
}

// The page moves only if the next page starts before the last button, so m_First stays a whole
// number of pages.
bool CKeyboardLanguagesDrawer::nextPage() {
    const int32_t next = m_First + m_Rows * m_Columns;
    if (next >= buttonCount()) return false;
    m_First = next;
    return true;
}

bool CKeyboardLanguagesDrawer::previousPage() {
    if (m_First == 0) return false;
    m_First = std::max<int32_t>(0, m_First - m_Rows * m_Columns);
    return true;
}

// Indexes below m_First or past the last button are ignored.
void CKeyboardLanguagesDrawer::repaintButton(int32_t index) const {
    if (index >= m_First && index < buttonCount()) request_redraw(grown(buttonRect(index)));
}

void CKeyboardLanguagesDrawer::repaintGrid() const { request_redraw(grown(m_Areas[grid])); }

// Areas are tried in index order and the first one holding the point wins; -1 means none.
int32_t languages_screen_hit_area(const CKeyboardLanguagesDrawer& drawer, CPointF point) {
    for (int32_t a = 0; a < CKeyboardLanguagesDrawer::kAreas; ++a) {
        if ((a == CKeyboardLanguagesDrawer::pageUp || a == CKeyboardLanguagesDrawer::pageDown) && !drawer.morePages())
            continue;
        if (tap_area_holds(drawer.area(a), point)) return a;
    }
    return -1;
}

// --- CKeyboardLanguagesState

CKeyboardLanguagesState::CKeyboardLanguagesState() = default;

CKeyboardLanguagesState::CKeyboardLanguagesState(KeyboardSettingsList& settings) : m_pSettings(&settings) {}

// Without a list given at construction, the program's settings list is used.
KeyboardSettingsList& CKeyboardLanguagesState::settings() {
    return m_pSettings ? *m_pSettings : KeyboardSettingsList::instance();
}

CKeyboardLanguagesDrawer* CKeyboardLanguagesState::drawer() const {
    return queryAs<CKeyboardLanguagesDrawer>(getStateDrawer().get());
}

// Only activation and language-select events open the screen. Each one posts a show-frame event
// for the keyboard machine's class and pushes the title, which leave() pops.
void CKeyboardLanguagesState::onReenter(CRefPtr<CEvent>& event) {
    if (!event) return;
    const CClassInfo* kind = event->getClass();
    if (kind != &CActivateRootEvent::classInfo() && kind != &CKeyboardLanguageSelectEvent::classInfo()) return;
    postEvent(CRefPtr<CEvent>(new CShowFrameEvent(&CKeyboardFSM::classInfo(), false, true)));
    push_screen_title(CString("T_ID_LANGUAGES"));
    m_bTitlePushed = true;
}

void CKeyboardLanguagesState::leave(CRefPtr<CEvent>&) {
    pop_screen_title();
    m_bTitlePushed = false;
}

// Only press (1) and release (2) are handled; there is no sliding on this screen.
bool CKeyboardLanguagesState::onMouse(int32_t kind, CPointF point) {
    if (kind == 1) return press(point);
    if (kind == 2) return release(point);
    return false;
}

// Input is captured for any area hit, even when a grid press falls between buttons (button -1).
// Both the newly pressed button and the one pressed before are repainted before m_Pressed changes.
bool CKeyboardLanguagesState::press(CPointF point) {
    CKeyboardLanguagesDrawer* d = drawer();
    if (!d) return false;
    m_PressedArea = languages_screen_hit_area(*d, point);
    if (m_PressedArea < 0) return false;
    if (CRefPtr<CFrame> frame = getFrame()) frame->captureInput();
    switch (m_PressedArea) {
        case CKeyboardLanguagesDrawer::grid:
            m_PressedButton = d->buttonAt(point);
            d->repaintButton(m_PressedButton);
            d->repaintButton(d->m_Pressed);
            d->m_Pressed = m_PressedButton;
            break;
        case CKeyboardLanguagesDrawer::bar: d->itemBar().setPressed(d->itemBar().hitTest(point), true); break;
        case CKeyboardLanguagesDrawer::pageUp:
        case CKeyboardLanguagesDrawer::pageDown: d->scrollButton(m_PressedArea).setPressed(true, false); break;
        default: break;
    }
    return true;
}

// The pressed visuals of the area where the press began are always cleared. An action follows only
// when the release lands in that same area, and for the grid only on the same button.
bool CKeyboardLanguagesState::release(CPointF point) {
    CKeyboardLanguagesDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t area = languages_screen_hit_area(*d, point);
    const int32_t pressedArea = m_PressedArea;
    m_PressedArea = -1;
    if (pressedArea == CKeyboardLanguagesDrawer::grid) {
        d->repaintButton(d->m_Pressed);
        d->m_Pressed = -1;
    }
    if (pressedArea == CKeyboardLanguagesDrawer::bar) d->itemBar().setPressed(-1, true);
    if (pressedArea == CKeyboardLanguagesDrawer::pageUp || pressedArea == CKeyboardLanguagesDrawer::pageDown)
        d->scrollButton(pressedArea).setPressed(false, false);
    if (area != pressedArea) return true;
    switch (area) {
        case CKeyboardLanguagesDrawer::grid: {
            const int32_t button = d->buttonAt(point);
            if (button < 0 || button != m_PressedButton) break;
            KeyboardLayouts& layouts = d->layouts();
            // The chosen layout is promoted in the settings and the active keys are recomputed.
            // The back event is posted even when select finds no layout.
            if (const KeyboardLayout* chosen = layouts.select(button)) {
                settings().promoteLayout(chosen->name);
                layouts.activeKeyMask(true);
            }
            postEvent(CRefPtr<CEvent>(new CSettingsBackEvent));
            break;
        }
        case CKeyboardLanguagesDrawer::bar: {
            const int32_t item = d->itemBar().hitTest(point);
            if (item == 0) postEvent(CRefPtr<CEvent>(new CSettingsBackEvent));
            // Item 0 goes back one screen and item 1 unwinds to the root; any other item does
            // nothing.
            if (item == 1) postUnwindRoot(CRefPtr<CEvent>());
            break;
        }
        case CKeyboardLanguagesDrawer::pageUp:
        case CKeyboardLanguagesDrawer::pageDown:
            // The grid is repainted only when the page actually changed.
            if (area == CKeyboardLanguagesDrawer::pageUp ? d->previousPage() : d->nextPage()) {
                platform::log_printf("CKeyboardLanguagesState::release(): buttons from %d", int(d->firstButton()));
                d->repaintGrid();
            }
            break;
        default: break;
    }
    m_PressedButton = -1;
    return true;
}

}  // namespace zozodi
