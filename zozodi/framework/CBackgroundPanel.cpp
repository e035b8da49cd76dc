/*
 * One static CaptionCache holds a single layer sized for the last laid-out rect, shared by every
 * panel. setRect drops the layer when the size changes. draw recreates it, starts listening for
 * colour changes, re-renders when colours or the caption changed, then blends the layer at the
 * panel's position.
 */
#include "zozodi/framework/CBackgroundPanel.h"

#include <atomic>
#include <cmath>

#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

// The layer and the size it was made for. Colour changes may be told on
// any thread; everything else happens on the main thread.
class CaptionCache : public ColorSettingsListener {
public:
    CaptionCache() {
        // Made first, so that it is still there when this cache leaves it.
        ColorSettingsList::instance();
    }
    ~CaptionCache() override {
        if (m_Listening) ColorSettingsList::instance().removeListener(this);
    }
    // May run on any thread; it only sets the atomic flag that draw() clears.
    void colorsChanged() override { m_ColorsChanged = true; }

    // Registers at most once, so the destructor's single removal matches.
    void listen() {
        if (m_Listening) return;
        ColorSettingsList::instance().addListener(this);
        m_Listening = true;
    }

    CRefPtr<CGraphLayer> layer;
    float width = 0;
    float height = 0;
    std::atomic<bool> m_ColorsChanged{false};

private:
    bool m_Listening = false;
};

CaptionCache& cache() {
    static CaptionCache shared;
    return shared;
}

// Fills the strip, strokes a thin line just above its bottom edge, and writes the caption. The
// font shrinks from 0.6 of the height until the caption fits maximumWidth.
void render(CGraphLayer& layer, float w, float h, float maximumWidth) {
    CRefPtr<CGraphContext> gc = layer.getGraphContext();
    if (!gc) return;
    const float thin = theme_line_width(false);
    gc->clear();
    gc->setAntialias(true);
    gc->setLineWidth(thin);
    const ColorF frame = theme_frame_color(false), fill = theme_fill_color(false);
    gc->setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc->setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc->fillRect({0, 0, w, h});
    gc->beginPath();
    gc->moveTo(0, h - thin);
    gc->lineTo(w, h - thin);
    gc->drawCurrentPath(kDrawStroke);

    const CString caption = screen_caption();
    const ColorF text = theme_text_color(false);
    gc->setFillColor(text.r, text.g, text.b, 1.0f);
    float size = h * 0.6f * screen_text_scale();
    fit_font_size_to_width(*gc, caption, size, maximumWidth, 1.0f);
    gc->setTextPosition(w * 0.02f, h * 0.666f);
    show_text(*gc, caption);
}

}  // namespace

void CBackgroundPanel::setRect(const CRectF& rect) {
    m_Rect = rect;
    CaptionCache& c = cache();
    // A difference of up to 0.01 in either dimension keeps the existing layer.
    if (c.layer && std::fabs(rect.height - c.height) <= 0.01f && std::fabs(rect.width - c.width) <= 0.01f) return;
    c.width = rect.width;
    c.height = rect.height;
    c.layer.reset();
}

void CBackgroundPanel::draw(CGraphContext& gc) {
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    CaptionCache& c = cache();
    // exchange clears the flag, so each colour change causes one re-render.
    bool renderNow = c.m_ColorsChanged.exchange(false) || !screen_caption_cached();
    if (!c.layer) {
        c.layer = gc.createLayer({c.width, c.height}, true);
        if (!c.layer) return;
        c.listen();
        renderNow = true;
    }
    // The caption is fitted to this panel's width, although the layer is shared by all panels.
    if (renderNow) render(*c.layer, c.width, c.height, m_Rect.width);
    gc.blendLayer(c.layer, {m_Rect.x, m_Rect.y}, CRectF{});
}

CRefPtr<CGraphLayer> CBackgroundPanel::sharedLayer() { return cache().layer; }

}  // namespace zozodi
