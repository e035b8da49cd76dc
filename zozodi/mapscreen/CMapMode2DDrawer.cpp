/*
 * Lays out and paints the browse-mode overlay over the map, and maps a touch point to one of its
 * items. layout places the back button, compass, top banner and bottom line from the frame; the
 * marker and cursor keep the fixed sizes the constructor gives them and move only through
 * placeMarker, moveMarker and centreCursor. draw clears every item's hittable flag and sets it
 * again only for the items it paints, so hitTest answers for the last paint. The map drawer, when
 * set, supplies the view that projects the marker pointer, route flags and star.
 */
#include "zozodi/mapscreen/CMapMode2DDrawer.h"

#include <algorithm>

#include "zozodi/framework/PulsingMarker.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapViewProjection.h"
#include "zozodi/mapscreen/PositionPointer.h"
#include "zozodi/mapscreen/RouteFlags.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapMode2DDrawer, CDrawer, "zozodi.drawer.mapmode2d")

CMapMode2DDrawer::CMapMode2DDrawer() {
    m_Items[kMarker].rect = {0, 0, kMarkerSize, kMarkerSize};
    m_Items[kCursor].rect = {0, 0, kCursorSize, kCursorSize};
}

void CMapMode2DDrawer::layout(const CRectF& r) {
    const float X = r.x, Y = r.y, W = r.width, H = r.height;
    m_FrameRect = r;
    // The compass keeps clear of a right corner of a quarter of a narrow frame at most.
    const float u = 0.01f * H, g = std::min(u, 0.4f),
                q = std::min(std::clamp(0.14f * W, 12.0f, 15.0f), 0.25f * W);
    const float backH = std::max(0.11f * H, 6.0f), backW = std::min(std::max(0.12f * W, 10.0f), 0.5f * W);
    m_Items[kBackButton].rect = {(W - backW) / 2, Y + H - backH, backW, backH};
    // With W 100 and H 60: u 0.6, g 0.4, q 14, back button 12 × 6.6, compass side 18 placed at (X
    // + 67.4, Y + 35); the side never exceeds 30 or the width left of q and u.
    const float c = std::min({0.3f * std::min(W, H), 30.0f, W - q - u});  // as the navigation view's
    m_Items[kCompass].rect = {X + W - c - q - u, Y + 0.89f * H - g - c, c, c};
    m_Compass.setRect(m_Items[kCompass].rect);
    // Browse mode neither draws nor hits the text lines; the banner's
    // height sets the font.
    m_Items[kTopBanner].rect = {X, Y, W, 0.115f * H};
    m_Items[kBottomLine].rect = {X, Y + H - backH, W, backH};
    // Only the star's size is set here.
    m_Star.m_Rect.width = m_Star.m_Rect.height = 10.0f;
}

int CMapMode2DDrawer::hitTest(CPointF p) const {
    // Items are tried in index order and the first hit wins; x is half-open, y open at both ends.
    for (int i = 0; i < kItemCount; ++i) {
        const ItemRect& item = m_Items[i];
        if (!item.hittable) continue;
        const CRectF& r = item.rect;
        if (!(p.x >= r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height)) continue;
        // An item whose rectangle overlaps a shown panel is skipped whole, even for a point
        // outside the panel.
        if (!m_bPanelHidden && CRectF::intersects(r, m_PanelRect)) continue;
        return i;
    }
    return kNone;
}

void CMapMode2DDrawer::placeMarker(CPointF centre, float heading) {
    CRectF& r = m_Items[kMarker].rect;
    r.x = centre.x - r.width / 2;
    r.y = centre.y - r.height / 2;
    m_MarkerHeading = heading;
}

void CMapMode2DDrawer::moveMarker(float dx, float dy) {
    m_Items[kMarker].rect.x += dx;
    m_Items[kMarker].rect.y += dy;
}

void CMapMode2DDrawer::centreCursor(CPointF centre) {
    CRectF& r = m_Items[kCursor].rect;
    r.x = centre.x - r.width / 2;
    r.y = centre.y - r.height / 2;
}

void CMapMode2DDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // The first paint lays out from the paint rect; laidOut tests the bottom line's width, so a
    // zero-width frame is laid out again at every paint.
    if (!laidOut()) layout(rect);
    // The back button and the compass cover the browsed map: no label
    // goes under them.
    if (m_MapDrawer && m_MapDrawer->viewWidgetsOwner() != this)
        m_MapDrawer->setLabelKeepOut(CNavcoreDrawer::kViewWidgets,
                                     {m_Items[kBackButton].rect, m_Items[kCompass].rect}, this);
    // Every item starts unhittable and only what this paint draws is made hittable again; the
    // marker is drawn but never made hittable.
    for (ItemRect& item : m_Items) item.hittable = false;
    const CRectF clip = gc.getClipRect();

    if (m_bShowMarker) drawMarker(gc);
    if (m_bShowRouteFlags && m_MapDrawer) {
        CRenderViewProjection view(m_MapDrawer->view());
        draw_route_flags(rect, gc, view);
    }
    ItemRect& cursor = m_Items[kCursor];
    // The cursor gives way to a placed star and is hittable only where it meets the clip.
    if (!m_Star.m_bPlaced && m_bCursorVisible && CRectF::intersects(cursor.rect, clip)) {
        cursor.hittable = true;
        draw_pulsing_corner_marks(m_CursorLevel, cursor.rect, gc);
    }
    if (m_bShowBookmarkMarker && m_Star.m_bPlaced && m_MapDrawer) {
        CRenderViewProjection view(m_MapDrawer->view());
        m_Star.draw(gc, view);
    }
    // The font is two thirds of the banner's height, which is 11.5 % of the frame's: H 60 gives
    // 4.6.
    gc.setFontSize("Tahoma", m_Items[kTopBanner].rect.height * 0.66666f);
    gc.setAntialias(true);
    drawBackButton(gc, clip);
    ItemRect& compass = m_Items[kCompass];
    // The compass is painted and hittable only while location runs and no shown panel overlaps it;
    // unlike the cursor it is hittable even outside the clip.
    if (m_bLocationRunning && (m_bPanelHidden || !CRectF::intersects(compass.rect, m_PanelRect))) {
        compass.hittable = true;
        m_Compass.setRect(compass.rect);
        m_Compass.paint(gc);
    }
}

void CMapMode2DDrawer::drawMarker(CGraphContext& gc) {
    const CRectF& r = m_Items[kMarker].rect;
    gc.setLineWidth(theme_line_width(true));
    // The pointer needs a running provider, a fix (accuracy above 0) and a placed marker; anything
    // else gets the red crossed ring below.
    if (m_bLocationRunning && m_FixAccuracy > 0 && m_bMarkerPlaced) {
        // Plain colours whatever the scheme, faded for a vague fix.
        const float alpha = m_FixAccuracy < kVagueFixAccuracy ? 1.0f : 0.5f;
        // Accuracy 10 draws at full alpha; 15 or 20 draws at half.
        gc.setStrokeColor(1, 1, 1, alpha);
        gc.setFillColor(0, 0, 0, alpha);
        gc.beginPath();
        if (m_MapDrawer) {
            CRenderViewProjection view(m_MapDrawer->view());
            draw_position_pointer(r, m_MarkerHeading, gc, &view);
        } else {
            draw_position_pointer(r, m_MarkerHeading, gc, nullptr);
        }
        return;
    }
    // No fix: a red ring crossed by its diagonals.
    gc.setStrokeColor(1, 0, 0, 1);
    gc.beginPath();
    gc.addEllipse(r);
    gc.moveTo(r.x, r.y);
    gc.lineTo(r.x + r.width, r.y + r.height);
    gc.moveTo(r.x + r.width, r.y);
    gc.lineTo(r.x, r.y + r.height);
    gc.drawCurrentPath(kDrawStroke);
}

void CMapMode2DDrawer::drawBackButton(CGraphContext& gc, const CRectF& clip) {
    ItemRect& item = m_Items[kBackButton];
    // Hittable at every paint, even when it lies outside the clip and is not drawn.
    item.hittable = true;
    const CRectF& b = item.rect;
    if (!CRectF::intersects(b, clip)) return;
    const bool pressed = m_PressedItem == kBackButton;
    const ColorF fill = theme_fill_color(pressed), frame = theme_frame_color(pressed), text = theme_text_color(pressed);
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc.setStrokeColor(frame.r, frame.g, frame.b, frame.a);
    gc.setLineWidth(theme_line_width(pressed));
    // A tab with rounded top corners, open at the bottom.
    const float x = b.x, y = b.y, w = b.width, h = b.height, r = std::min(w, h) / 4;
    gc.beginPath();
    gc.moveTo(x, y + h);
    gc.lineTo(x, y + r);
    // Corners of radius r, a quarter of the shorter side (12 × 6.6 gives 1.65), bent by control
    // points at 0.3 r.
    gc.curveTo(x, y + 0.3f * r, x + 0.3f * r, y, x + r, y);
    gc.lineTo(x + w - r, y);
    gc.curveTo(x + w - 0.3f * r, y, x + w, y + 0.3f * r, x + w, y + r);
    gc.lineTo(x + w, y + h);
    gc.drawCurrentPath(kDrawFillStroke);
    // An upward triangle in the middle.
    const float a = 0.6f * h, ix = x + (w - a) / 2, iy = y + (h - a) / 2;
    // The triangle's side is 60 % of the button height, centred in the button: 6.6 high gives
    // 3.96.
    gc.setFillColor(text.r, text.g, text.b, text.a);
    gc.beginPath();
    gc.moveTo(ix + a, iy + a);
    gc.lineTo(ix, iy + a);
    gc.lineTo(ix + a / 2, iy);
    gc.closePath();
    gc.drawCurrentPath(kDrawFill);
}

}  // namespace zozodi
