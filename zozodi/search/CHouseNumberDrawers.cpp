/*
 * Draws the three pages of the house-number search and hit-tests their taps. Each page lays out on
 * its first draw from the rectangle it is given, storing rectangles in arrays indexed by its
 * Region enum. The hit tests read those rectangles, so they find nothing useful until layout has
 * run. The list page shows houses from a shared CHierItemList eight to a page, and reading items
 * while drawing may fetch more. Typing on either page requests a redraw of the text field only.
 */
#include "zozodi/search/CHouseNumberDrawers.h"

#include <algorithm>

#include "zozodi/framework/ListRowMarks.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CHouseInputDrawer, CDrawer, "zozodi.drawer.address_search.houses.input")
ZOZODI_REGISTER_CLASS(CHouseListDrawer, CDrawer, "zozodi.drawer.address_search.houses.list")
ZOZODI_REGISTER_CLASS(CHouseNotFoundDrawer, CDrawer, "zozodi.addrsrch.houses.not_found.drawer")

namespace {

// Uses the color's components with a separately chosen alpha.
void setFill(CGraphContext& gc, const ColorF& c, float alpha) { gc.setFillColor(c.r, c.g, c.b, alpha); }

// Adds the four cells in the order of each drawer's Cell enum: Back, To map, a disabled Tips cell
// drawn blank, then the page's own last cell.
void fillBar(CItemList& bar, const char* last) {
    bar.setBlankWhenDisabled(true);
    bar.addItem(CString("T_ID_BACK"));
    bar.addItem(CString("T_ID_TO_MAP"));
    bar.setItemEnabled(bar.addItem(CString("T_ID_TIPS")), false);
    bar.addItem(CString(last));
}

}  // namespace

// The frame is always stroked. An empty text ends here with no caret; otherwise the text sits at
// 0.75 of the field height and the caret follows it.
void draw_house_number_field(CGraphContext& gc, const CRectF& field, float margin, const CString& text) {
    const ColorF frame = theme_frame_color(false);
    gc.setLineWidth(theme_line_width(false));
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.beginPath();
    gc.addRoundedRect(field, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    if (text.empty()) return;
    gc.setFontSize(kThemeFont, 0.65f * field.height);
    const ColorF shown = theme_text_color(true);
    setFill(gc, shown, shown.a);
    gc.setTextPosition(field.x + margin, field.y + 0.75f * field.height);
    show_text(gc, text);
    const ColorF caret = theme_text_color(false);
    gc.setStrokeColor(caret.r, caret.g, caret.b, 1.0f);
    gc.setLineWidth(theme_line_width(true));
    // The caret stands half a margin past the text end: margin 8 and text width 40 put it at
    // field.x + 52.
    const float x = field.x + 1.5f * margin + text_width(gc, text);
    gc.beginPath();
    gc.moveTo(x, field.y + margin);
    gc.lineTo(x, field.y + field.height - margin);
    gc.drawCurrentPath(kDrawStroke);
}

// --- the house number typed on the keyboard

CHouseInputDrawer::CHouseInputDrawer() {
    // The text id made here is released in the destructor.
    make_text_id(m_Search, "T_ID_SEARCH");
    fillBar(m_Bar, "T_ID_LIST");
}

CHouseInputDrawer::~CHouseInputDrawer() { release_text_id(m_Search); }

// For an 800×480 rectangle at the origin, the margin is 8, the title strip is 43.2 high, the bar
// starts at 422.4 and the search button takes the right fifth of the width.
void CHouseInputDrawer::layout(const CRectF& r) {
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    m_Margin = 0.01f * w;
    const float m = m_Margin;
    m_Regions[textField] = {x + m, y + 0.09f * h + m, 0.6f * w - x - 2 * m, 0.15f * h - 2 * m};
    m_Regions[searchButton] = {x + w - 0.2f * w - m, y + 0.09f * h + m, 0.2f * w, 0.15f * h - 2 * m};
    m_Regions[titleStrip] = {x, y, w, 0.09f * h};
    m_Regions[buttonBar] = {x, y + 0.88f * h, w, 0.12f * h};
    m_Title.setRect(m_Regions[titleStrip]);
    m_Bar.setRect(m_Regions[buttonBar]);
    m_bLaidOut = true;
}

// Regions are tried in index order, so where two overlap the lower index wins; none when no region
// holds the point.
int32_t CHouseInputDrawer::regionAt(CPointF point) const {
    for (int32_t i = 0; i < kRegions; ++i)
        if (tap_area_holds(m_Regions[i], point)) return i;
    return none;
}

// Before layout the regions are still zero, so nothing is requested.
void CHouseInputDrawer::repaintField() const {
    if (m_bLaidOut) request_redraw(m_Regions[textField]);
}

// Typing stops at five characters. A longer text set by setText takes no more characters until it
// is shortened below five.
void CHouseInputDrawer::onKeyboardChar(uint32_t ch) {
    if (m_Text.length() >= kMaxLength) return;
    m_Text += CString(char32_t(ch));
    repaintField();
}

// Removes one character per call; the final flag does not change this.
void CHouseInputDrawer::onKeyboardDelete(bool) {
    if (m_Text.empty()) return;
    m_Text.erase(m_Text.length() - 1);
    repaintField();
}

// Layout runs only on the first draw, so a later rectangle of another size keeps the first layout
// unless layout() is called again.
void CHouseInputDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    const CRectF clip = gc.getClipRect();
    // The search button is painted only where it meets the clip; pressing it switches frame, fill
    // and text colors together.
    if (CRectF::intersects(m_Regions[searchButton], clip)) {
        const bool pressed = m_PressedRegion == searchButton;
        CRectF inner = m_Regions[searchButton];
        const float t = theme_line_width(true);
        CRectF::inflate(inner, -t, -t);
        const ColorF frame = theme_frame_color(pressed), fill = theme_fill_color(pressed);
        gc.setLineWidth(theme_line_width(pressed));
        gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
        setFill(gc, fill, fill.a);
        gc.beginPath();
        gc.addRoundedRect(inner, 0.1f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
        const CString caption = text_id_string(m_Search);
        float size = 0.6f * inner.height;
        gc.setFontSize(kThemeFont, size);
        // Starts at 0.6 of the inner height and lets the fitting shrink the size so the caption
        // fits 90% of the button width.
        fit_font_size_to_width(gc, caption, size, 0.9f * inner.width, 1.0f);
        const ColorF text = theme_text_color(pressed);
        setFill(gc, text, text.a);
        gc.setTextPosition(inner.x + (inner.width - text_width(gc, caption)) / 2, inner.y + 0.73f * inner.height);
        show_text(gc, caption);
    }
    if (CRectF::intersects(m_Regions[textField], clip)) draw_house_number_field(gc, m_Regions[textField], m_Margin, m_Text);
}

// --- the house list with its keypad

CHouseListDrawer::CHouseListDrawer() : CHouseListDrawer(CHierItemList::instance()) {}

CHouseListDrawer::CHouseListDrawer(CHierItemList& houses) : m_pHouses(&houses) { fillBar(m_Bar, "T_ID_KEYBOARD"); }

// For 800×480 the margin is 8 and the scroll squares are 112. The grid spans 464×291.2 from (8,
// 123.2), giving 232×72.8 cells. The keypad takes the right 40% of the width.
void CHouseListDrawer::layout(const CRectF& r) {
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    m_Margin = 0.01f * w;
    const float m = m_Margin, s = 0.14f * w;
    const CRectF grid{x + m, y + 0.24f * h + m, 0.6f * w - 2 * m, 0.64f * h - 2 * m};
    m_Regions[Region::grid] = grid;
    m_Regions[scrollUp] = {grid.x + grid.width - s, grid.y, s, s};
    m_Regions[scrollDown] = {grid.x + grid.width - s, grid.y + grid.height - s, s, s};
    m_Regions[keypad] = {x + 0.6f * w + m, y + 0.09f * h + m, 0.4f * w - 2 * m, 0.79f * h - 2 * m};
    m_Regions[textField] = {x + m, y + 0.09f * h + m, 0.6f * w - 2 * m, 0.15f * h - 2 * m};
    m_Regions[titleStrip] = {x, y, w, 0.09f * h};
    m_Regions[buttonBar] = {x, y + 0.88f * h, w, 0.12f * h};
    m_CellWidth = grid.width / kColumns;
    m_CellHeight = grid.height / kRows;
    m_KeyWidth = 0.333f * m_Regions[keypad].width;
    m_KeyHeight = 0.25f * m_Regions[keypad].height;
    m_Title.setRect(m_Regions[titleStrip]);
    m_Bar.setRect(m_Regions[buttonBar]);
    m_Up.setRect(m_Regions[scrollUp]);
    m_Down.setRect(m_Regions[scrollDown]);
    m_bLaidOut = true;
}

// scrollUp and scrollDown come before grid in the order, so a tap on a scroll square over the grid
// goes to the square.
int32_t CHouseListDrawer::regionAt(CPointF point) const {
    for (int32_t i = 0; i < kRegions; ++i)
        if (tap_area_holds(m_Regions[i], point)) return i;
    return none;
}

// With 232×72.8 cells, a tap 300 right of and 100 below the grid corner gives row 1 and column 1.
// With m_First 8 that is item 11, or -1 if fewer than 12 are held.
int32_t CHouseListDrawer::itemAt(CPointF point) const {
    const CRectF& g = m_Regions[grid];
    if (!tap_area_holds(g, point) || !(m_CellWidth > 0) || !(m_CellHeight > 0)) return -1;
    const int32_t row = int32_t((point.y - g.y) / m_CellHeight);
    const int32_t column = int32_t((point.x - g.x) / m_CellWidth);
    const int32_t index = int32_t(float(m_First) + float(row) * kColumns + float(column));
    return index >= 0 && index < m_pHouses->count() ? index : -1;
}

// Three keys to a row: index 10 ('0') is column 1, row 3.
CRectF CHouseListDrawer::keyRect(int32_t index) const {
    const CRectF& k = m_Regions[keypad];
    return {k.x + float(index % 3) * m_KeyWidth, k.y + float(index / 3) * m_KeyHeight, m_KeyWidth, m_KeyHeight};
}

// The point must lie inside the keypad's width and strictly inside a row's height. The column then
// picks the character, with the blank key erasing.
bool CHouseListDrawer::keyAt(CPointF point, uint32_t& ch, CRectF& key) const {
    ch = 0;
    key = {};
    const CRectF& k = m_Regions[keypad];
    if (!(m_KeyWidth > 0)) return false;
    for (int32_t row = 0; row < 4; ++row) {
        const float top = k.y + float(row) * m_KeyHeight;
        if (!(k.x <= point.x && point.x < k.x + k.width && top < point.y && point.y < top + m_KeyHeight)) continue;
        const int32_t column = int32_t((point.x - k.x) / m_KeyWidth);
        // The three keys leave a sliver at the right that is no key.
        if (column < 0 || column > 2) return false;
        ch = uint32_t(kKeys[row * 3 + column]);
        key = keyRect(row * 3 + column);
        return true;
    }
    return false;
}

// The row wraps every eight items: index 11 is column 1, row (11/2)%4 = 1.
CRectF CHouseListDrawer::cellRect(int32_t index) const {
    const CRectF& g = m_Regions[grid];
    return {g.x + float(index % 2) * m_CellWidth, g.y + float((index / 2) % 4) * m_CellHeight, m_CellWidth,
            m_CellHeight};
}

// Counts only the houses held so far. With 10 held and m_First 8, the step to 16 is undone.
void CHouseListDrawer::nextPage() {
    m_First += kItemsPerPage;
    if (m_First >= m_pHouses->count()) m_First -= kItemsPerPage;
}

void CHouseListDrawer::repaintField() const {
    if (m_bLaidOut) request_redraw(m_Regions[textField]);
}

void CHouseListDrawer::appendChar(uint32_t ch) {
    m_Text += CString(char32_t(ch));
    repaintField();
}

// A redraw is requested even when there was nothing to erase.
void CHouseListDrawer::eraseLast() {
    if (!m_Text.empty()) m_Text.erase(m_Text.length() - 1);
    repaintField();
}

// Grid, keypad and field are drawn only where they meet the clip; title, bar and scroll buttons
// are drawn on every call.
void CHouseListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    const CRectF clip = gc.getClipRect();
    if (CRectF::intersects(m_Regions[grid], clip)) drawGrid(gc);
    if (CRectF::intersects(m_Regions[keypad], clip)) drawKeypad(gc);
    if (CRectF::intersects(m_Regions[textField], clip)) draw_house_number_field(gc, m_Regions[textField], m_Margin, m_Text);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    m_Up.draw(gc);
    m_Down.draw(gc);
}

// Draws up to one page from m_First and stops early at a null item.
void CHouseListDrawer::drawGrid(CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    const ColorF c = theme_text_color(false);
    bool shaded = true;
    // Reading an item may fetch more: the count is read each time.
    for (int32_t i = m_First; i < m_pHouses->count() && i < m_First + kItemsPerPage; ++i) {
        const Hier_search_head* house = m_pHouses->item(i);
        if (!house) break;
        const CRectF cell = cellRect(i);
        if (CRectF::intersects(cell, clip)) {
            if (shaded) draw_list_row_stripe(gc, cell);
            if (i == m_Selected) draw_list_row_frame(gc, cell);
            gc.setFontSize(kThemeFont, 0.6f * m_CellHeight);
            setFill(gc, c, 1.0f);
            gc.setTextPosition(cell.x + (cell.width - text_width(gc, house->label)) / 2,
                               cell.y + 0.667f * m_CellHeight);
            show_text(gc, house->label);
        }
        // Right in a row flips the shade; a new row keeps it: a chessboard.
        if ((i + 1) % 2 != 0) shaded = !shaded;
    }
}

// Keys are skipped only when they miss the clip horizontally. A key shows as pressed when its
// character equals m_PressedKey, so 0 marks none.
void CHouseListDrawer::drawKeypad(CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setFontSize(kThemeFont, 0.5f * m_KeyHeight);
    for (int32_t i = 0; i < 12; ++i) {
        const CRectF key = keyRect(i);
        if (!(key.x < clip.x + clip.width && clip.x < key.x + key.width)) continue;
        const uint32_t ch = uint32_t(kKeys[i]);
        const bool pressed = ch == m_PressedKey;
        const float t = theme_line_width(pressed);
        CRectF inner = key;
        CRectF::inflate(inner, -t, -t);
        const ColorF fill = theme_fill_color(false), frame = theme_frame_color(pressed), text = theme_text_color(pressed);
        gc.setLineWidth(t);
        gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
        setFill(gc, fill, fill.a);
        gc.beginPath();
        gc.addRoundedRect(inner, 0.1f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
        setFill(gc, text, text.a);
        gc.setStrokeColor(text.r, text.g, text.b, text.a);
        // The blank key is drawn as a filled left-pointing triangle with a shaft to its right and
        // a short upright stroke just before the tip.
        if (ch == ' ') {
            // The erase key: an arrow pointing left.
            const float w = key.width, a = 0.09f * w, x0 = key.x + 0.4f * w, cy = key.y + key.height / 2;
            gc.setLineWidth(theme_line_width(true));
            gc.beginPath();
            gc.moveTo(x0, cy);
            gc.lineTo(x0 + a, cy - a);
            gc.lineTo(x0 + a, cy + a);
            gc.closePath();
            gc.drawCurrentPath(kDrawFill);
            gc.beginPath();
            gc.moveTo(x0 + a, cy);
            gc.lineTo(x0 + a + 0.2f * w, cy);
            gc.drawCurrentPath(kDrawStroke);
            gc.beginPath();
            gc.moveTo(x0 - 0.5f * m_Margin, cy - a);
            gc.lineTo(x0 - 0.5f * m_Margin, cy + a);
            gc.drawCurrentPath(kDrawStroke);
            continue;
        }
        gc.setFontSize(kThemeFont, 0.5f * m_KeyHeight);
        const CString label{char32_t(ch)};
        gc.setTextPosition(inner.x + (inner.width - text_width(gc, label)) / 2, key.y + 0.7f * key.height);
        show_text(gc, label);
    }
}

// --- nothing found

CHouseNotFoundDrawer::CHouseNotFoundDrawer() : CHouseNotFoundDrawer(CAddressList::instance(), CHierItemList::instance()) {}

CHouseNotFoundDrawer::CHouseNotFoundDrawer(CAddressList& addresses, CHierItemList& houses)
    : CAddrSrchNotFoundDrawer(CObjectSearchResults::instance(), 10.0f, 8.0f),
      m_pAddresses(&addresses),
      m_pHouses(&houses) {}

// Without an address-list source the text begins with ", ", as in ", 12".
CString CHouseNotFoundDrawer::searchedText() const {
    CString text;
    if (const CAddressListSource* source = m_pAddresses->source()) text = source->title();
    text += ", ";
    text += m_pHouses->text();
    return text;
}

}  // namespace zozodi
