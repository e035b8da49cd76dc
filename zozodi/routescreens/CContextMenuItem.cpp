#include "zozodi/routescreens/CContextMenuItem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr const char* kFace = "Tahoma";

// The backgrounds shared by all rows of one size. The entries hold no
// reference of their own: each counts the rows that hold its objects, and
// the last row to let go clears it. Rows of another size get entries of
// their own, so no row is ever drawn with the backgrounds of another size.
struct SharedBackgrounds {
    CGraphPath* outline = nullptr;
    int outlineUsers = 0;
    CGraphLayer* layers[2] = {nullptr, nullptr};
    int layerUsers = 0;
    // The colour generation the layers were rendered for.
    uint32_t generation = 0;
};

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::pair<float, float>, SharedBackgrounds>& cache() {
    static std::map<std::pair<float, float>, SharedBackgrounds> entries;
    return entries;
}

// Raised by every colour change: layers of an older generation are stale.
std::atomic<uint32_t> g_ColourGeneration{1};
std::atomic<int> g_BackgroundRenders{0};

// The tab in the row's own coordinates, open on its left side.
CRefPtr<CGraphPath> buildOutline(CGraphContext& gc, float w, float h) {
    CRefPtr<CGraphPath> path = gc.createPath();
    if (!path) return path;
    const float lw = theme_line_width(false);
    const float m = lw + 0.15f;
    const float R = 0.15f * std::min(w, h);
    const float k = 0.3f * R;
    const float wr = w - lw;
    path->moveTo(0, m);
    path->lineTo(wr - R, m);
    path->curveTo(wr - k, m, wr, m + k, wr, m + R);
    path->lineTo(wr, h - m - R);
    path->curveTo(wr, h - m - k, wr - k, h - m, wr - R, h - m);
    path->lineTo(0, h - m);
    return path;
}

CRefPtr<CGraphLayer> renderBackground(CGraphContext& gc, const CRefPtr<CGraphPath>& outline, float w, float h,
                                      bool highlighted) {
    CRefPtr<CGraphLayer> layer = gc.createLayer({w, h}, true);
    if (!layer) return layer;
    CRefPtr<CGraphContext> lgc = layer->getGraphContext();
    if (!lgc) return CRefPtr<CGraphLayer>();
    lgc->setAntialias(true);
    lgc->setLineWidth(theme_line_width(highlighted));
    const ColorF stroke = theme_frame_color(highlighted);
    lgc->setStrokeColor(stroke.r, stroke.g, stroke.b, stroke.a);
    setFill(*lgc, theme_fill_color(highlighted));
    lgc->drawPath(outline, kDrawFillStroke);
    return layer;
}

}  // namespace

std::vector<CString> break_context_menu_text(const CString& text, float measured, float room) {
    std::vector<CString> lines;
    const size_t count = text.length();
    const double ratio = room > 0 ? double(measured) / double(room) : 0.0;
    // More breaks than characters could never be used.
    const size_t n = (ratio >= 1.0 && std::isfinite(ratio)) ? size_t(std::min(ratio, double(std::max<size_t>(count, 1)))) : 0;
    if (n == 0) {
        lines.push_back(text);
        return lines;
    }
    std::vector<uint32_t> chars(count);
    for (size_t i = 0; i < count; ++i) chars[i] = text.charAt(i);
    auto piece = [&](size_t from, size_t to) {
        CString line;
        for (size_t i = from; i < to; ++i) line.appendChar(chars[i]);
        return line;
    };
    const size_t step = count / n;
    size_t start = 0;
    for (size_t k = 1; k <= n; ++k) {
        const size_t target = std::min(k * step, count);
        size_t brk = CString::npos;
        // The last space at or before the target, when it lies after the
        // line's start; else the first one at or after the target.
        for (size_t i = std::min(target, count == 0 ? 0 : count - 1) + 1; i-- > start + 1;)
            if (chars[i] == ' ') {
                brk = i;
                break;
            }
        if (brk == CString::npos)
            for (size_t i = std::max(target, start); i < count; ++i)
                if (chars[i] == ' ') {
                    brk = i;
                    break;
                }
        if (brk == CString::npos) break;
        lines.push_back(piece(start, brk));
        start = brk + 1;
    }
    lines.push_back(piece(start, count));
    return lines;
}

CContextMenuItem::CContextMenuItem() {
    make_text_id(m_Text, "T_ID_NotDefined");
    CStrResMgr::instance().addLanguageListener(this);
    ColorSettingsList::instance().addListener(this);
}

CContextMenuItem::~CContextMenuItem() {
    CStrResMgr::instance().removeLanguageListener(this);
    ColorSettingsList::instance().removeListener(this);
    std::lock_guard<std::mutex> guard(cacheLock());
    releaseBackgrounds();
    release_text_id(m_Text);
}

int CContextMenuItem::backgroundRenders() { return g_BackgroundRenders.load(); }

void CContextMenuItem::setText(TextId text) {
    m_Text = text;
    m_Lines.clear();
}

void CContextMenuItem::languageChanged() { m_bRelayout.store(true); }

void CContextMenuItem::colorsChanged() { g_ColourGeneration.fetch_add(1); }

// With the cache lock held.
void CContextMenuItem::releaseBackgrounds() {
    auto found = cache().find({m_Rect.width, m_Rect.height});
    SharedBackgrounds* entry = found == cache().end() ? nullptr : &found->second;
    if (m_Layers[0] && entry && entry->layers[0] == m_Layers[0].get() && --entry->layerUsers == 0)
        entry->layers[0] = entry->layers[1] = nullptr;
    if (m_Outline && entry && entry->outline == m_Outline.get() && --entry->outlineUsers == 0) entry->outline = nullptr;
    m_Layers[0].reset();
    m_Layers[1].reset();
    m_Outline.reset();
    if (entry && !entry->outline && !entry->layers[0]) cache().erase(found);
}

void CContextMenuItem::takeBackgrounds(CGraphContext& gc) {
    std::lock_guard<std::mutex> guard(cacheLock());
    const float w = m_Rect.width, h = m_Rect.height;
    const uint32_t generation = g_ColourGeneration.load();
    if (m_Layers[0] && m_LayerGeneration != generation) {
        // New colours: let go of the old layers, keep the outline.
        SharedBackgrounds& entry = cache()[{w, h}];
        if (entry.layers[0] == m_Layers[0].get() && --entry.layerUsers == 0) entry.layers[0] = entry.layers[1] = nullptr;
        m_Layers[0].reset();
        m_Layers[1].reset();
    }
    SharedBackgrounds& entry = cache()[{w, h}];
    if (!m_Outline) {
        if (entry.outline) {
            m_Outline = CRefPtr<CGraphPath>(entry.outline);
            ++entry.outlineUsers;
        } else if ((m_Outline = buildOutline(gc, w, h))) {
            entry.outline = m_Outline.get();
            entry.outlineUsers = 1;
        }
    }
    if (m_Layers[0] || !m_Outline) return;
    if (entry.layers[0] && entry.generation == generation) {
        m_Layers[0] = CRefPtr<CGraphLayer>(entry.layers[0]);
        m_Layers[1] = CRefPtr<CGraphLayer>(entry.layers[1]);
        ++entry.layerUsers;
    } else {
        CRefPtr<CGraphLayer> normal = renderBackground(gc, m_Outline, w, h, false);
        CRefPtr<CGraphLayer> highlighted = renderBackground(gc, m_Outline, w, h, true);
        if (!normal || !highlighted) return;
        g_BackgroundRenders.fetch_add(1);
        m_Layers[0] = normal;
        m_Layers[1] = highlighted;
        // Rows still holding older layers keep them until their next draw.
        entry.layers[0] = normal.get();
        entry.layers[1] = highlighted.get();
        entry.layerUsers = 1;
        entry.generation = generation;
    }
    m_LayerGeneration = generation;
}

void CContextMenuItem::layoutText(CGraphContext& gc) {
    const float h = m_Rect.height, w = m_Rect.width;
    const CString text = text_id_string(m_Text);
    float size = 0.66f * h;
    const float room = 0.9f * w;
    const float minimum = std::max(0.28f * h, 2.5f);
    const float measured = shrink_font_to_width(gc, text, size, room, minimum);
    m_Lines = break_context_menu_text(text, measured, room);
    const bool broken = measured >= room && room > 0;
    if (!broken) {
        m_FontSize = size;
    } else {
        m_FontSize = 0.747f * h / float(m_Lines.size());
        if (m_Lines.size() > 1) {
            // In a row taller than wide the lines' size leaves a long line
            // wider than the row, cut by the screen's edge: all lines are
            // made smaller until the widest fits.
            for (const CString& line : m_Lines) shrink_font_to_width(gc, line, m_FontSize, room, 1.0f);
            m_FirstBaseline = m_Rect.y + 0.05f * h + m_FontSize;
            return;
        }
        // One word too long for the row: smaller than any label, but whole.
        shrink_font_to_width(gc, text, m_FontSize, room, 1.0f);
    }
    m_FirstBaseline = m_Rect.y + h - (h - m_FontSize) * 0.5f - 0.1f * m_FontSize;
}

void CContextMenuItem::draw(CGraphContext& gc) {
    takeBackgrounds(gc);
    if (m_Layers[0]) gc.blendLayer(m_Layers[m_bHighlighted ? 1 : 0], {m_Rect.x, m_Rect.y}, {0, 0, -0.0f, -0.0f});
    gc.setAntialias(true);
    setFill(gc, theme_frame_color(m_bHighlighted));
    if (m_bRelayout.exchange(false)) m_Lines.clear();
    if (m_Lines.empty()) layoutText(gc);
    gc.setFontSize(kFace, m_FontSize);
    float y = m_FirstBaseline;
    for (const CString& line : m_Lines) {
        const float width = gc.getTextWidth(line.c_str(), line.byteSize() - 1);
        const float x = float(double(m_Rect.x) + (double(m_Rect.width) - double(width)) * 0.5);
        gc.setTextPosition(x, y);
        show_text(gc, line);
        y += 1.1f * m_FontSize;
    }
}

}  // namespace zozodi
