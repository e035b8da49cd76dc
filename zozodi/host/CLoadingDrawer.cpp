/*
 * Paints the loading screen: a dark band across the middle third holding the emblem and the busy
 * indicator, with the title and build above it and the loading text below. draw() fixes the band
 * from the first rect it is given, then drawEmblem() lays the emblem out on a 20 x 20 grid sized
 * from the band's height. A repaint whose clip equals the band refills and redraws the band alone,
 * so the indicator's animation leaves the texts untouched.
 */
#include "zozodi/host/CLoadingDrawer.h"

#include <algorithm>

#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoadingDrawer, CDrawer, "zozodi.loading.drawer")

namespace {

void showText(CGraphContext& gc, const CString& text) { gc.showText(text.c_str(), text.byteSize() - 1); }

}  // namespace

CLoadingDrawer::CLoadingDrawer() {
    // Light dots edged in the emblem's green stand out on the dark band.
    m_Busy.m_HeadColor = {0.9f, 0.9f, 0.9f, 1.0f};
    m_Busy.m_EdgeColor = {0.24f, 0.922f, 0.306f, 1.0f};
    // Both text ids are taken here and given back in the destructor, so the drawer holds them for
    // its whole life.
    make_text_id(m_LoadingText, "T_ID_LOADING");
    make_text_id(m_TitleText, "T_ID_WAYFINDORIX");
}

CLoadingDrawer::~CLoadingDrawer() {
    release_text_id(m_LoadingText);
    release_text_id(m_TitleText);
}

// A black disc with a white rim and, on it, a green arrow pointing up the
// road it stands on, a white dashed centre line.
void CLoadingDrawer::drawEmblem(CGraphContext& gc) const {
    // The emblem is a square 0.46 of the band's height, centred on the band: a band 200 high gives
    // a box 92 on a side.
    const float side = m_Band.height * 0.46f;
    const CPointF c = m_Band.center();
    const CRectF box{c.x - side * 0.5f, c.y - side * 0.5f, side, side};
    CRectF disc = box;
    // The disc is shrunk by 0.035 of the side on each edge and its rim is 0.07 wide, so the outer
    // half of the stroke ends on the box: with a side of 92, the inset is 3.22 and the stroke
    // 6.44.
    CRectF::inflate(disc, -0.035f * side, -0.035f * side);
    gc.setLineWidth(0.07f * side);
    gc.setFillColor(0, 0, 0, 1);
    gc.setStrokeColor(1, 1, 1, 1);
    gc.beginPath();
    gc.addEllipse(disc);
    gc.drawCurrentPath(kDrawFillStroke);

    // The road: a white dashed line along the lower half.
    const float u = side / 20.0f;  // the figure is laid out on a 20 x 20 grid
    auto at = [&](float gx, float gy) { return CPointF{box.x + gx * u, box.y + gy * u}; };
    gc.setStrokeColor(1, 1, 1, 0.9f);
    gc.setLineWidth(0.8f * u);
    // gy takes 12, 14.5 and 17, which gives three dashes 1.4 units long; the last one ends at
    // 18.4, inside the grid.
    for (float gy = 12.0f; gy < 17.5f; gy += 2.5f) {
        const CPointF a = at(10, gy), b = at(10, gy + 1.4f);
        gc.beginPath();
        gc.moveTo(a.x, a.y);
        gc.lineTo(b.x, b.y);
        gc.drawCurrentPath(kDrawStroke);
    }
    // The arrow: a chevron whose back is a curve.
    const CPointF tip = at(10, 3), right = at(15.5f, 13), notchR = at(12, 10.5f), notchL = at(8, 10.5f),
                  left = at(4.5f, 13);
    // The control points lie one unit above the notches, so the arrow's back bulges toward the tip
    // instead of running straight.
    const CPointF c1 = at(11, 9.5f), c2 = at(9, 9.5f);
    gc.setFillColor(0.24f, 0.922f, 0.306f, 1.0f);
    // The outline takes the theme's text colour and line width, so it follows the theme while the
    // fill stays green.
    const ColorF outline = theme_text_color(false);
    gc.setStrokeColor(outline.r, outline.g, outline.b, outline.a);
    gc.setLineWidth(theme_line_width(false));
    gc.beginPath();
    gc.moveTo(tip.x, tip.y);
    gc.lineTo(right.x, right.y);
    gc.lineTo(notchR.x, notchR.y);
    gc.curveTo(c1.x, c1.y, c2.x, c2.y, notchL.x, notchL.y);
    gc.lineTo(left.x, left.y);
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);
}

void CLoadingDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    const CRectF clip = gc.getClipRect();
    // The clip is compared with the band kept from the previous draw; on the first draw the band
    // is still empty, so the draw is a full one.
    const bool partial = rect_equal(clip, m_Band);
    const float W = rect.width, H = rect.height;
    // The band is set only while it is empty or has no positive size (a NaN size counts as none):
    // a 480 x 600 rect gives {0, 200, 480, 200}.
    if (!(m_Band.width > 0) || !(m_Band.height > 0)) m_Band = {0, H / 3, W, H / 3};

    gc.setFillColor(0.14f, 0.19f, 0.25f, 1.0f);
    gc.fillRect(partial ? m_Band : rect);
    drawEmblem(gc);
    m_Busy.draw(gc, m_Band);
    // A band-only repaint ends here, so the title, build and loading text drawn before stay on
    // screen.
    if (partial) return;

    const float textWidth = float(0.7 * double(W));
    CString title = text_id_string(m_TitleText);
    title += ".";
    title += version;
    float titleSize = 0.15f * H;
    const float titleWidth = fit_font_size_to_width(gc, title, titleSize, textWidth * 0.869565f, 1.0f);
    // The baseline sits just above the band's top edge: with H of 600 and a title size of 90, 200
    // - 27 = 173.
    const float baseline = H / 3 - 0.3f * titleSize;
    gc.setFillColor(0.9f, 0.9f, 0.9f, 1.0f);
    gc.setTextPosition((W - titleWidth) / 2, baseline);
    showText(gc, title);

    CString buildText(".");
    buildText += build;
    float buildSize = 0.04f * H;
    fit_font_size_to_width(gc, buildText, buildSize, textWidth * 0.909091f, 1.0f);
    gc.setFillColor(0.9f, 0.9f, 0.9f, 1.0f);
    // (W + titleWidth) / 2 is where the centred title ends, so the build text carries on from it
    // on the same baseline.
    gc.setTextPosition((W + titleWidth) / 2, baseline);
    showText(gc, buildText);

    const CString loading = text_id_string(m_LoadingText);
    float loadingSize = 0.08f * H;
    const float loadingWidth = fit_font_size_to_width(gc, loading, loadingSize, textWidth, 1.0f);
    gc.setFillColor(0.8f, 0.8f, 0.8f, 1.0f);
    // The loading text is centred by its fitted width, with its baseline at 0.95 of the height,
    // below the band.
    gc.setTextPosition((W - loadingWidth) / 2, 0.95f * H);
    showText(gc, loading);
}

}  // namespace zozodi
