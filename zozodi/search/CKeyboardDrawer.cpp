/*
 * Draws the on-screen keyboard and maps touches to keys. The top row holds the language buttons on
 * the left, a centred preview box, and the space and delete keys on the right. Below them is a
 * grid showing the current page of the selected layout's rows. draw() lays the keyboard out when
 * its origin moves, follows the settings list's active language, then paints each part against the
 * clip rectangle. Row origins are cached in m_Rows and rebuilt lazily whenever m_bRowsDirty is set
 * by layout, setDrawnLayout or followLanguage. hitTest turns a point into an area, a code and a
 * key rectangle, and for multi-tap layouts it cycles through a key's characters across repeated
 * hits.
 */
#include "zozodi/search/CKeyboardDrawer.h"

#include <algorithm>

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"
#include "zozodi/search/TapArea.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CKeyboardDrawer, CDrawer, "zozodi.drawer.new_keyboard")

// The colours of one key; null for the theme's.
struct KeyColours {
    ColorF frame, text, fill;
};

namespace {

// A key row, every edge in.
bool rowHolds(float x, float y, float w, float h, CPointF p) {
    // All four edges are inclusive, so a point on the right edge lies in the row, and hitTest then
    // clamps it to the last key.
    return x <= p.x && p.x <= x + w && y <= p.y && p.y <= y + h;
}

// The comparisons are strict, so a rectangle that only touches the clip edge is not drawn.
bool meetsHorizontally(const CRectF& r, const CRectF& clip) {
    return r.x < clip.x + clip.width && clip.x < r.x + r.width;
}

bool meetsVertically(const CRectF& r, const CRectF& clip) {
    return r.y < clip.y + clip.height && clip.y < r.y + r.height;
}

// Insets every side by `by`; for example {0,0,100,40} shrunk by 2 gives {2,2,96,36}.
CRectF shrunk(const CRectF& r, float by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// A label takes at most this share of its key's width inside the frame:
// wider, its first and last strokes would run into the frame.
constexpr float kLabelRoom = 0.8f;

// The key's characters: for a multi-tap key those it cycles through (its
// separator included).
std::vector<uint32_t> charsOf(const CString& key) {
    // One entry per charAt index, in order; the multi-tap cycling in hitTest follows this order.
    std::vector<uint32_t> out;
    for (size_t i = 0, n = key.length(); i < n; ++i) out.push_back(key.charAt(i));
    return out;
}

}  // namespace

// With the program's layouts, the settings list is looked up lazily by settings().
CKeyboardDrawer::CKeyboardDrawer() : CKeyboardDrawer(KeyboardLayouts::instance(), nullptr) {
    m_bProgramSettings = true;
}

CKeyboardDrawer::CKeyboardDrawer(KeyboardLayouts& layouts, KeyboardSettingsList* settings)
    : m_pLayouts(&layouts), m_pSettings(settings), m_bProgramSettings(false) {
    // The caption id taken here is released in the destructor.
    make_text_id(m_SpaceCaption, "T_ID_SPACE_KEY");
}

CKeyboardDrawer::~CKeyboardDrawer() { release_text_id(m_SpaceCaption); }

// A drawer built with injected layouts and a null list keeps a null list. Then followLanguage
// tracks the layouts' current index and no language buttons are drawn.
KeyboardSettingsList* CKeyboardDrawer::settings() const {
    // The program's list is made at the first paint, not with the drawer.
    if (!m_pSettings && m_bProgramSettings) m_pSettings = &KeyboardSettingsList::instance();
    return m_pSettings;
}

bool CKeyboardDrawer::multiTap() const { return m_pLayouts->isMultiTap(m_LayoutIndex); }

// A different layout has other row lengths, so the cached origins are rebuilt on their next use.
void CKeyboardDrawer::setDrawnLayout(int32_t index) {
    m_LayoutIndex = index;
    m_bRowsDirty = true;
}

// For a 600×250 rectangle: gap 6, key width 49.8, key height (250-6)/(p+1), capped at 99.6. Delete
// sits at x+480 and space at x+354, both 120 wide, with a 6-wide gap between them. The language
// buttons take count×49.8 from the left, and the preview is a key-high square in the middle.
void CKeyboardDrawer::layout(const CRectF& r) {
    const int32_t p = KeyboardLayouts::kRowsPerPage;
    m_Rect = r;
    m_Gap = 0.01f * r.width;
    m_KeyWidth = 0.083f * r.width;
    m_KeyHeight = (r.height - m_Gap) / float(p + 1);
    if (m_KeyHeight > 2 * m_KeyWidth) m_KeyHeight = 2 * m_KeyWidth;
    const float side = 0.2f * r.width;
    m_Areas[deleteKey] = {r.x + r.width - side, r.y, side, m_KeyHeight};
    m_Areas[spaceKey] = {r.x + r.width - 2 * side - m_Gap, r.y, side, m_KeyHeight};
    m_Areas[languageButtons] = {r.x, r.y, float(m_pLayouts->count()) * m_KeyWidth, m_KeyHeight};
    m_Areas[previewBox] = {r.x + (r.width - m_KeyHeight) / 2, r.y, m_KeyHeight, m_KeyHeight};
    // The grid starts below the top row. Height left over, for example from the cap on key height,
    // is split evenly above and below the rows.
    const float top = r.y + m_KeyHeight + (r.height - float(p + 1) * m_KeyHeight) / 2;
    m_Areas[keyGrid] = {r.x, top, r.width, float(p) * m_KeyHeight};
    m_bLaidOut = true;
    m_bRowsDirty = true;
}

// Keeps one origin per layout row, not per page. Using row % p for y puts every page's rows in the
// same band. Multi-tap keys are three key widths wide.
void CKeyboardDrawer::buildRows() {
    const int32_t p = KeyboardLayouts::kRowsPerPage;
    const CRectF& r = m_Rect;
    const float top = m_Areas[keyGrid].y;
    m_Rows.clear();
    if (const KeyboardLayout* l = m_pLayouts->layout(m_LayoutIndex)) {
        const bool tap = l->code == KeyboardLayout::multiTap;
        for (size_t row = 0; row < l->rows.size(); ++row) {
            const float keys = float(tap ? l->rowKeys(row).size() : l->rows[row].length());
            // A row wider than the keyboard shares its width out instead of
            // reaching past both sides.
            float keyWidth = tap ? 3 * m_KeyWidth : m_KeyWidth;
            // For example, 15 keys of 49.8 need 747 in a 600-wide keyboard, so each key gets 40
            // and the row starts at r.x.
            if (keys * keyWidth > r.width) keyWidth = r.width / keys;
            const float width = keys * keyWidth;
            m_Rows.push_back({r.x + (r.width - width) / 2, top + float(int32_t(row) % p) * m_KeyHeight, keyWidth});
        }
    }
    m_bRowsDirty = false;
}

int32_t CKeyboardDrawer::firstPageRow() const { return m_pLayouts->currentPage() * KeyboardLayouts::kRowsPerPage; }

// Areas are tried in index order and the first one holding the point wins. Returns none, leaving
// `hit` untouched, for points outside every area or past the last language button drawn.
int32_t CKeyboardDrawer::hitTest(CPointF point, Hit& hit) {
    int32_t area = none;
    for (int32_t a = 0; a < kAreas && area == none; ++a)
        if (tap_area_holds(m_Areas[a], point)) area = a;
    switch (area) {
        case deleteKey: hit = {0, m_Areas[deleteKey]}; break;
        case spaceKey: hit = {' ', m_Areas[spaceKey]}; break;
        case languageButtons: {
            const int32_t b = int32_t((point.x - m_Areas[languageButtons].x) / m_KeyWidth);
            if (b >= m_LanguageButtons) return none;
            // The button's index is its code, and its rectangle lies in the top row.
            hit = {uint32_t(b), {m_Areas[languageButtons].x + float(b) * m_KeyWidth, m_Rect.y, m_KeyWidth, m_KeyHeight}};
            break;
        }
        case previewBox: hit = {0, m_Areas[previewBox]}; break;
        case keyGrid: {
            // This default stays when there is no layout or the point lies in the grid but beside
            // every row: area keyGrid with code 0 and an empty rectangle.
            hit = {0, {0, 0, 0, 0}};
            if (m_bRowsDirty) buildRows();
            const KeyboardLayout* l = m_pLayouts->layout(m_LayoutIndex);
            if (!l) break;
            const bool tap = l->code == KeyboardLayout::multiTap;
            const int32_t first = firstPageRow();
            const int32_t last = std::min<int32_t>(first + KeyboardLayouts::kRowsPerPage, int32_t(l->rows.size()));
            int32_t number = 0;
            // Rows before the current page are still walked so that `number` counts keys across
            // all pages, the numbering isKeyEnabled uses.
            for (int32_t row = 0; row < last; ++row) {
                const std::vector<CString> keys = l->rowKeys(size_t(row));
                const int32_t count = int32_t(keys.size());
                if (row >= first && row < int32_t(m_Rows.size()) && count > 0) {
                    const RowOrigin o = m_Rows[size_t(row)];
                    const float keyWidth = o.keyWidth;
                    if (rowHolds(o.x, o.y, float(count) * keyWidth, m_KeyHeight, point)) {
                        // The right edge belongs to the last key.
                        const int32_t c = std::min(int32_t((point.x - o.x) / keyWidth), count - 1);
                        const int32_t key = number + c;
                        const float x = o.x + float(c) * keyWidth;
                        if (!tap) {
                            hit.code = keys[size_t(c)].charAt(0);
                            // A disabled key gets a zero-size rectangle at its position, so a
                            // caller can tell it from an enabled one by its size.
                            hit.rect = m_pLayouts->isKeyEnabled(key) ? CRectF{x, o.y, keyWidth, m_KeyHeight}
                                                                     : CRectF{x, o.y, 0, 0};
                        } else {
                            const std::vector<uint32_t> chars = charsOf(keys[size_t(c)]);
                            hit.code = chars.front();
                            // Hitting the same key again while a character is pressed moves to the
                            // next one, wrapping around. For example, on "abc" a pressed 'b' gives
                            // 'c' and a pressed 'c' gives 'a'.
                            if (key == m_LastMultiTapKey && m_PressedChar != 0) {
                                auto at = std::find(chars.begin(), chars.end(), m_PressedChar);
                                if (at != chars.end()) hit.code = ++at == chars.end() ? chars.front() : *at;
                            }
                            m_LastMultiTapKey = key;
                            hit.rect = {x, o.y, keyWidth, m_KeyHeight};
                        }
                        break;
                    }
                }
                number += count;
            }
            break;
        }
        default: return none;
    }
    return area;
}

// Maps a global key number back to its rectangle, counting one key per character of each row
// string. With rows of 10 and 9 keys, key 12 is the third key of row 1. Keys off the current page,
// unknown keys and negative numbers get a key-sized rectangle at the origin.
CRectF CKeyboardDrawer::keyRect(int32_t key) {
    const CRectF off{0, 0, m_KeyWidth, m_KeyHeight};
    if (m_bRowsDirty) buildRows();
    const KeyboardLayout* l = m_pLayouts->layout(m_LayoutIndex);
    if (!l || key < 0) return off;
    const int32_t first = firstPageRow();
    const int32_t last = std::min<int32_t>(first + KeyboardLayouts::kRowsPerPage, int32_t(l->rows.size()));
    int32_t number = 0;
    for (int32_t row = 0; row < last; ++row) {
        const int32_t count = int32_t(l->rows[size_t(row)].length());
        if (key < number + count) {
            if (row < first || row >= int32_t(m_Rows.size())) return off;
            const RowOrigin o = m_Rows[size_t(row)];
            return {o.x + float(key - number) * o.keyWidth, o.y, o.keyWidth, m_KeyHeight};
        }
        number += count;
    }
    return off;
}

CRectF CKeyboardDrawer::languageButtonRect() const {
    return {m_Rect.x + float(m_SelectedLanguage) * m_KeyWidth, m_Rect.y, m_KeyWidth, m_KeyHeight};
}

// Without a settings list, only the layouts' current index is followed. With a list, a change of
// the active name or index takes the layouts' current index and marks the rows for rebuilding.
void CKeyboardDrawer::followLanguage() {
    KeyboardSettingsList* list = settings();
    if (!list) {
        if (m_LayoutIndex != m_pLayouts->currentIndex()) setDrawnLayout(m_pLayouts->currentIndex());
        return;
    }
    const CString name = list->activeName();
    const int32_t index = list->activeIndex();
    if (name.view() != m_CurrentName.view() || index != m_SelectedLanguage) {
        m_LayoutIndex = m_pLayouts->currentIndex();
        m_CurrentName = name;
        m_SelectedLanguage = index;
        m_bRowsDirty = true;
    }
}

// The key is inset by the line width so its stroke stays inside the key. A negative baseline is
// derived from the font size: for an inner height of 40 and size 20, it lies 28 below the inner
// top.
void CKeyboardDrawer::drawKeyLike(CGraphContext& gc, const CRectF& key, bool pressed, const CString& label,
                                  float baseline, const KeyColours* colours, float fontSize) {
    const float lw = theme_line_width(pressed);
    const CRectF k = shrunk(key, lw);
    const ColorF frame = colours ? colours->frame : theme_frame_color(pressed);
    const ColorF fill = colours ? colours->fill : theme_fill_color(pressed);
    const ColorF text = colours ? colours->text : theme_text_color(pressed);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc.setLineWidth(lw);
    gc.beginPath();
    gc.addRoundedRect(k, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    if (label.empty()) return;
    gc.setFillColor(text.r, text.g, text.b, text.a);
    float size = fontSize;
    gc.setFontSize(kThemeFont, size);
    float width = text_width(gc, label);
    // A label reaching 80% of the inner width is refit to that width; an inner width of 50 allows
    // 40.
    if (width >= kLabelRoom * k.width) width = shrink_font_to_width(gc, label, size, kLabelRoom * k.width, 0);
    const float y = baseline >= 0 ? baseline : k.y + k.height - 0.6f * (k.height - size);
    gc.setTextPosition(k.x + (k.width - width) / 2, y);
    show_text(gc, label);
}

void CKeyboardDrawer::drawDeleteKey(CGraphContext& gc) {
    const CRectF& key = m_Areas[deleteKey];
    if (!CRectF::intersects(key, gc.getClipRect())) return;
    drawKeyLike(gc, key, m_bDeletePressed, CString(), -1, nullptr, m_FontSize);
    const ColorF c = theme_text_color(m_bDeletePressed);
    gc.setStrokeColor(c.r, c.g, c.b, c.a);
    gc.setFillColor(c.r, c.g, c.b, c.a);
    gc.setLineWidth(theme_line_width(true));
    // For w = 120 the arrow's tip is at x+48. The head spans to x+55.2 and rises and falls by 7.2,
    // the shaft ends at x+79.2, and a bar stands half a gap left of the tip.
    const float w = key.width, cy = key.y + key.height / 2, tx = key.x + 0.4f * w;
    gc.beginPath();
    gc.moveTo(tx, cy);
    gc.lineTo(tx + 0.06f * w, cy - 0.06f * w);
    gc.lineTo(tx + 0.06f * w, cy + 0.06f * w);
    gc.closePath();
    gc.drawCurrentPath(kDrawFill);
    gc.beginPath();
    gc.moveTo(tx + 0.06f * w, cy);
    gc.lineTo(tx + 0.26f * w, cy);
    gc.drawCurrentPath(kDrawStroke);
    gc.beginPath();
    gc.moveTo(tx - m_Gap / 2, cy - 0.06f * w);
    gc.lineTo(tx - m_Gap / 2, cy + 0.06f * w);
    gc.drawCurrentPath(kDrawStroke);
}

void CKeyboardDrawer::drawSpaceKey(CGraphContext& gc) {
    const CRectF& key = m_Areas[spaceKey];
    if (!CRectF::intersects(key, gc.getClipRect())) return;
    const CRectF k = shrunk(key, theme_line_width(m_bSpacePressed));
    // The caption's baseline is fixed at 63% of the inner height, with a font 35% of the key
    // height.
    drawKeyLike(gc, key, m_bSpacePressed, resolve_text_id(m_SpaceCaption), k.y + 0.63f * k.height, nullptr,
                0.35f * key.height);
}

void CKeyboardDrawer::drawLanguageButtons(CGraphContext& gc) {
    // Sets m_FontSize even when the row is clipped out, because drawKeys uses it afterwards. For
    // 49.8 by 60 keys, the size is 24.9.
    m_FontSize = std::min(m_KeyWidth, m_KeyHeight) / 2;
    gc.setFontSize(kThemeFont, m_FontSize);
    KeyboardSettingsList* list = settings();
    const int32_t entries = list ? list->m_Count : 0;
    // m_LanguageButtons is also what hitTest checks button indexes against. It is 0 without a
    // list, so `list` is never dereferenced null below.
    m_LanguageButtons = std::min({kMaxLanguageButtons, entries, m_pLayouts->count()});
    const CRectF clip = gc.getClipRect();
    if (!meetsVertically(m_Areas[languageButtons], clip)) return;
    for (int32_t i = 0; i < m_LanguageButtons; ++i) {
        const CRectF button{m_Rect.x + float(i) * m_KeyWidth, m_Rect.y, m_KeyWidth, m_KeyHeight};
        if (!meetsHorizontally(button, clip)) continue;
        const bool pressed = i == m_PressedLanguage && m_bLanguagePressed;
        KeyColours colours{theme_frame_color(pressed), theme_text_color(pressed), theme_fill_color(false)};
        // The selected language, when not pressed, is filled with the pressed text colour at 35%
        // of its alpha.
        if (!pressed && i == m_SelectedLanguage) {
            colours.fill = theme_text_color(true);
            colours.fill.a *= 0.35f;
        }
        drawKeyLike(gc, button, pressed, list->at(i)->m_Name.get(), -1, &colours, m_FontSize);
    }
}

// Walks the rows exactly as hitTest does, keeping the same global key numbers for the isKeyEnabled
// lookups.
void CKeyboardDrawer::drawKeys(CGraphContext& gc) {
    if (m_bRowsDirty) buildRows();
    const KeyboardLayout* l = m_pLayouts->layout(m_LayoutIndex);
    if (!l) return;
    const bool tap = l->code == KeyboardLayout::multiTap;
    const CRectF clip = gc.getClipRect();
    const int32_t first = firstPageRow();
    const int32_t last = std::min<int32_t>(first + KeyboardLayouts::kRowsPerPage, int32_t(l->rows.size()));
    static const KeyColours disabled{{1, 1, 1, 0.2f}, {1, 1, 1, 0.3f}, {0.4f, 0.4f, 0.4f, 0.3f}};
    int32_t number = 0;
    for (int32_t row = 0; row < last; ++row) {
        const std::vector<CString> keys = l->rowKeys(size_t(row));
        const int32_t count = int32_t(keys.size());
        if (row >= first && row < int32_t(m_Rows.size())) {
            const RowOrigin o = m_Rows[size_t(row)];
            const float keyWidth = o.keyWidth;
            const CRectF band{o.x, o.y, float(count) * keyWidth, m_KeyHeight};
            // The labels of a row of narrower keys are as much smaller.
            const float fontSize = std::min(m_FontSize, std::min(tap ? keyWidth / 3 : keyWidth, m_KeyHeight) / 2);
            if (meetsVertically(band, clip)) {
                for (int32_t j = 0; j < count; ++j) {
                    const CRectF key{o.x + float(j) * keyWidth, o.y, keyWidth, m_KeyHeight};
                    if (!meetsHorizontally(key, clip)) continue;
                    if (tap) {
                        const std::vector<uint32_t> chars = charsOf(keys[size_t(j)]);
                        // A multi-tap key is drawn pressed when any of its characters is the
                        // pressed one.
                        const bool pressed = m_PressedChar != 0 &&
                                             std::find(chars.begin(), chars.end(), m_PressedChar) != chars.end();
                        drawKeyLike(gc, key, pressed, keys[size_t(j)], -1, nullptr, fontSize);
                    } else {
                        const bool pressed = keys[size_t(j)].charAt(0) == m_PressedChar;
                        const bool enabled = m_pLayouts->isKeyEnabled(number + j);
                        drawKeyLike(gc, key, pressed, keys[size_t(j)], -1, enabled ? nullptr : &disabled, fontSize);
                    }
                }
            }
        }
        number += count;
    }
    if (tap) drawPreview(gc);
}

// Shows the pressed character at 80% of the box height. It restores m_FontSize afterwards for
// whatever is drawn next.
void CKeyboardDrawer::drawPreview(CGraphContext& gc) {
    if (m_PressedChar == 0) return;
    const float lw = theme_line_width(true);
    const CRectF k = shrunk(m_Areas[previewBox], lw);
    const ColorF frame = theme_frame_color(true);
    gc.setFillColor(0.5f, 0.5f, 0.5f, 0.6f);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.setLineWidth(lw);
    gc.beginPath();
    gc.addRoundedRect(k, 0.1f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    gc.setFontSize(kThemeFont, 0.8f * k.height);
    const ColorF text = theme_text_color(true);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    const CString label{char32_t(m_PressedChar)};
    const float width = gc.getTextWidth(label.c_str(), label.byteSize() - 1);
    gc.setTextPosition(k.x + (k.width - width) / 2, k.y + 0.8f * k.height);
    show_text(gc, label);
    gc.setFontSize(kThemeFont, m_FontSize);
}

void CKeyboardDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Only the origin is compared, so a size change at the same position keeps the old layout.
    if (!m_bLaidOut || rect.x != m_Rect.x || rect.y != m_Rect.y) layout(rect);
    // followLanguage runs before painting so the keys shown belong to the active language. The
    // language buttons come before the keys because they set m_FontSize.
    followLanguage();
    drawDeleteKey(gc);
    drawSpaceKey(gc);
    drawLanguageButtons(gc);
    drawKeys(gc);
}

}  // namespace zozodi
