#include "zozodi/search/CAddrSrchInputDrawer.h"

#include <algorithm>

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchInputDrawer, CDrawer, "zozodi.drawer.addrsrch.input")

namespace {

// The typed text may be 35 characters long. Its size follows the box's
// height, as long as about 25 characters fit the box's width: on a narrow
// portrait screen the box is tall, and the text would otherwise be twice
// the keys' size while a street name ran out of the box.
constexpr float kCharactersAcross = 16;
// A long text is made smaller, down to this share of its size; beyond it,
// only its end is shown: where the driver is typing.
constexpr float kSmallestShare = 0.6f;

// The end of `text` behind "...", as much of it as is narrower than
// `room` at the context's font.
CString tailThatFits(CGraphContext& gc, const CString& text, float room) {
    const CString dots("...");
    const size_t n = text.length();
    for (size_t from = 1; from < n; ++from) {
        const CString shown = dots + text.substr(from, n - from);
        if (text_width(gc, shown) < room) return shown;
    }
    return n ? dots + text.substr(n - 1, 1) : CString();
}

}  // namespace

CAddrSrchInputDrawer::CAddrSrchInputDrawer() : CAddrSrchInputDrawer(KeyboardLayouts::instance()) {}

CAddrSrchInputDrawer::CAddrSrchInputDrawer(KeyboardLayouts& layouts) : m_pLayouts(&layouts) {
    make_text_id(m_Search, "T_ID_SEARCH");
    m_Bar.setBlankWhenDisabled(true);
    m_Bar.addItem(CString("T_ID_BACK"));
    m_Bar.addItem(CString("T_ID_TO_MAP"));
    m_Bar.addItem(CString("T_ID_LANGUAGES"));
    m_Bar.addItem(CString("T_ID_MORE_SYMBOLS"));
}

CAddrSrchInputDrawer::~CAddrSrchInputDrawer() { release_text_id(m_Search); }

void CAddrSrchInputDrawer::layout(const CRectF& r) {
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    m_Margin = 0.01f * w;
    const float m = m_Margin;
    m_Parts[titleStrip] = {x, y, w, 0.09f * h};
    m_Parts[buttonBar] = {x, y + 0.88f * h, w, 0.12f * h};
    m_Parts[inputBox] = {x + m, y + 0.09f * h + m, 0.7f * w - 2 * m, 0.15f * h - 2 * m};
    m_Parts[searchButton] = {x + 0.8f * w - m, m_Parts[inputBox].y, 0.2f * w, m_Parts[inputBox].height};
    m_Parts[keyboardArea] = {x, y + 0.24f * h, w, 0.64f * h};
    m_Title.setRect(m_Parts[titleStrip]);
    m_Bar.setRect(m_Parts[buttonBar]);
    m_bLaidOut = true;
}

int32_t CAddrSrchInputDrawer::partAt(CPointF point) const {
    for (int32_t i = 0; i < kParts; ++i)
        if (tap_area_holds(m_Parts[i], point)) return i;
    return none;
}

void CAddrSrchInputDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    m_Bar.setItemEnabled(itemMoreSymbols, m_pLayouts->pageCount() > 1);
    m_Title.draw(gc);
    m_Bar.draw(gc);
    const CRectF clip = gc.getClipRect();
    if (CRectF::intersects(m_Parts[searchButton], clip)) drawSearchButton(gc);
    if (CRectF::intersects(m_Parts[inputBox], clip)) drawInputBox(gc);
}

void CAddrSrchInputDrawer::drawSearchButton(CGraphContext& gc) const {
    const bool pressed = m_PressedPart == searchButton;
    const float lw = theme_line_width(pressed);
    CRectF inset = m_Parts[searchButton];
    CRectF::inflate(inset, -lw, -lw);
    const ColorF frame = theme_frame_color(pressed), fill = theme_fill_color(pressed);
    gc.setLineWidth(lw);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc.beginPath();
    gc.addRoundedRect(inset, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    const CString caption = text_id_string(m_Search);
    float size = 0.6f * inset.height;
    gc.setFontSize(kThemeFont, size);
    fit_font_size_to_width(gc, caption, size, 0.9f * inset.width, 1.0f);
    const float width = text_width(gc, caption);
    const ColorF text = theme_text_color(pressed);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    gc.setTextPosition(inset.x + (inset.width - width) / 2, inset.y + 0.73f * inset.height);
    show_text(gc, caption);
}

void CAddrSrchInputDrawer::drawInputBox(CGraphContext& gc) const {
    const CRectF& box = m_Parts[inputBox];
    const float m = m_Margin;
    const ColorF frame = theme_frame_color(false);
    gc.setLineWidth(theme_line_width(false));
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.beginPath();
    gc.addRoundedRect(box, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    if (m_Text.empty()) return;
    // The text starts a margin in, and the cursor after it stays a margin
    // inside the frame.
    const float room = box.width - 2.5f * m;
    float size = std::min(0.5f * box.height, box.width / kCharactersAcross);
    gc.setFontSize(kThemeFont, size);
    CString shown = m_Text;
    float width = text_width(gc, shown);
    if (width >= room) {
        const float smallest = kSmallestShare * size;
        width = fit_font_size_to_width(gc, shown, size, room, smallest);
        if (!(width < room)) {
            gc.setFontSize(kThemeFont, smallest);
            shown = tailThatFits(gc, m_Text, room);
            width = text_width(gc, shown);
        }
    }
    const ColorF text = theme_text_color(true);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    gc.setTextPosition(box.x + m, box.y + 0.7f * box.height);
    show_text(gc, shown);
    const ColorF cursor = theme_text_color(false);
    gc.setStrokeColor(cursor.r, cursor.g, cursor.b, 1.0f);
    gc.setLineWidth(0.5f * theme_line_width(true));
    const float cx = box.x + 1.5f * m + width;
    gc.beginPath();
    gc.moveTo(cx, box.y + m);
    gc.lineTo(cx, box.y + box.height - m);
    gc.drawCurrentPath(kDrawStroke);
}

}  // namespace zozodi
