/*
 * Implements the screen diagonal page shown both in the first-run sequence and from the settings
 * menu. Its drawer paints a title, four arrow buttons, the diagonal in inches and centimetres, a
 * tick ruler and a two-button bottom bar; its state turns taps into posted events. Arrow taps post
 * a screen size event with the diagonal stepped by 0.1 or 1.0 inch, and the page reads the
 * diagonal back from settings_page_screen whenever it draws. On first run the right button hands
 * the page's densities to the device info and moves on, the left one closes the application. From
 * settings, Apply asks the apply page only when the diagonal changed, and Cancel reposts the
 * diagonal seen on entry.
 */
#include "zozodi/settings/CScreenSizePage.h"

#include <cmath>
#include <cstdio>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CScreenSizeState, CFrameState, "zozodi.state.frame.wzd.diagset")
ZOZODI_REGISTER_CLASS(CScreenSizeDrawer, CDrawer, "zozodi.drawer.wzd.diagset")

namespace {

// Half-open: points on the right or bottom edge fall outside, so touching rects never both match.
bool contains(const CRectF& r, CPointF p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

CRectF shrunk(CRectF r, float m) {
    CRectF::inflate(r, -m, -m);
    return r;
}

// Only posts the new diagonal; this page reads the value back from settings_page_screen, not from
// the event.
void postDiagonal(float inches) {
    CRefPtr<CScreenSizeEvent> event(new CScreenSizeEvent());
    event->m_Diagonal = inches;
    mainEQ().post(CRefPtr<CEvent>(event.get()));
}

// A layer of the rectangle's size, painted once by `paint` in its own
// coordinates; null where the context makes none (the caller then paints
// straight away).
template <class Paint>
CRefPtr<CGraphLayer> paintedLayer(CGraphContext& gc, const CRectF& r, Paint paint) {
    CRefPtr<CGraphLayer> layer = gc.createLayer({r.width, r.height}, true);
    if (!layer) return layer;
    CRefPtr<CGraphContext> lgc = layer->getGraphContext();
    if (!lgc) return {};
    lgc->clear();
    lgc->setAntialias(true);
    paint(*lgc, CRectF{0, 0, r.width, r.height});
    return layer;
}

}  // namespace

// Both numbers are six characters wide with one decimal: 7.0 inches, 7.0 × 2.54 = 17.78 cm, gives
// '   7.0" /  17.8 ' followed by the centimetre label.
CString screen_size_value_text(float inches) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f\" /%6.1f ", double(inches), double(inches) * 2.54);
    return CString(text) + text_of_id("T_ID_CM");
}

// Apply page callback: yes hands the page's densities to the device info; no copies the device
// info's stored densities back to the page, only when both are positive.
void applyScreenDpi(bool confirmed) {
    const ScreenDensityAccess& screen = settings_page_screen();
    CDeviceInfo& info = CDeviceInfo::instance();
    if (confirmed) {
        info.setDpi(screen.dpiX(), screen.dpiY());
        return;
    }
    const float x = float(info.m_DpiX.get()), y = float(info.m_DpiY.get());
    if (x > 0 && y > 0) screen.setDpi(x, y);
}

// ---------------------------------------------------------------- drawer

void CScreenSizeDrawer::layout(const CRectF& r) {
    // Margins are 1 % of the height; the content area is the space between title (top 9 %) and
    // bottom bar (bottom 12 %), inset by that margin.
    const float m = 0.01f * r.height;
    m_Rects[titleBar] = {r.x, r.y, r.width, 0.09f * r.height};
    m_Rects[bottomBar] = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    const float top = m_Rects[titleBar].y + m_Rects[titleBar].height;
    m_Rects[content] = shrunk({r.x, top, r.width, m_Rects[bottomBar].y - top}, m);
    const CRectF& bar = m_Rects[bottomBar];
    m_LeftButton = shrunk({bar.x, bar.y, 0.25f * r.width, bar.height}, m);
    // u, 90 % of the bar button height, sizes every arrow: for height 480 the bar is 57.6 high,
    // the button 48, u 43.2.
    const float u = 0.9f * m_LeftButton.height;
    const CRectF& c = m_Rects[content];
    const float y = c.y + 0.2f * c.height;
    // Arrows sit 20 % down the content area; the small ones are u square at 20 % and 78 % of the
    // width, and the 1.75u big ones keep a 0.25u gap outside them.
    m_Rects[stepDown] = {0.2f * r.width, y, u, u};
    m_Rects[stepUp] = {0.78f * r.width, y, u, u};
    m_Rects[bigDown] = {m_Rects[stepDown].x - 2 * u, y, 1.75f * u, u};
    m_Rects[bigUp] = {m_Rects[stepUp].x + 1.25f * u, y, 1.75f * u, u};
}

// The left button mirrored to the right edge with a margin of 1 % of the bar width, recomputed on
// each call.
CRectF CScreenSizeDrawer::rightButtonRect() const {
    const CRectF& bar = m_Rects[bottomBar];
    CRectF r = m_LeftButton;
    r.x = bar.x + bar.width - r.width - 0.01f * bar.width;
    return r;
}

int32_t CScreenSizeDrawer::hitTest(CPointF p) const {
    for (int32_t i = 0; i < int32_t(m_Rects.size()); ++i)
        if (contains(m_Rects[size_t(i)], p)) return i;
    return -1;
}

int32_t CScreenSizeDrawer::hitBarButton(CPointF p) const {
    if (contains(m_LeftButton, p)) return leftButton;
    if (contains(rightButtonRect(), p)) return rightButton;
    return -1;
}

// id is what looks pressed, rectIndex the area to repaint; the previous area is requested too so
// the old highlight goes. -1 clears either.
void CScreenSizeDrawer::setPressed(int32_t id, int32_t rectIndex) {
    if (m_PressedRect >= 0) request_redraw(m_Rects[size_t(m_PressedRect)]);
    m_Pressed = id;
    m_PressedRect = rectIndex;
    if (rectIndex >= 0) request_redraw(m_Rects[size_t(rectIndex)]);
}

void CScreenSizeDrawer::paintTitle(CGraphContext& gc, const CRectF& bar) {
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(bar);
    gc.beginPath();
    gc.moveTo(bar.x, bar.y + bar.height - thin);
    gc.lineTo(bar.x + bar.width, bar.y + bar.height - thin);
    gc.drawCurrentPath(kDrawStroke);
    // The title path depends on the first-run flag from the opening event; the font starts at 60 %
    // of the bar height and shrinks to fit 96 % of its width.
    const CString title = m_bFirstRun ? text_of_id("T_ID_FIRST_RUN") + " / " + text_of_id("T_ID_SCREEN_SIZE")
                                      : text_of_id("T_ID_MAIN_MENU") + " / " + text_of_id("T_ID_SETTINGS") + " / " +
                                            text_of_id("T_ID_SCREEN_SIZE");
    float size = 0.6f * bar.height;
    shrink_font_to_width(gc, title, size, 0.96f * bar.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    setFill(gc, theme_text_color(false));
    gc.setTextPosition(bar.x + 0.02f * bar.width, bar.y + 0.7f * bar.height);
    show_text(gc, title);
}

// Painted directly each draw, not cached, because its buttons show the current press: Quit or
// Cancel on the left, Next or Apply on the right, by first run.
void CScreenSizeDrawer::paintBottomBar(CGraphContext& gc) {
    const CRectF& bar = m_Rects[bottomBar];
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(bar);
    gc.beginPath();
    gc.moveTo(bar.x, bar.y + thin);
    gc.lineTo(bar.x + bar.width, bar.y + thin);
    gc.drawCurrentPath(kDrawStroke);
    const struct {
        CRectF rect;
        int32_t id;
        const char* label;
    } buttons[] = {{m_LeftButton, leftButton, m_bFirstRun ? "T_ID_QUIT" : "T_ID_CANCEL"},
                   {rightButtonRect(), rightButton, m_bFirstRun ? "T_ID_NEXT" : "T_ID_APPLY"}};
    for (const auto& b : buttons) {
        const bool pressed = m_Pressed == b.id;
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        gc.beginPath();
        gc.addRoundedRect(b.rect, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawStroke);
        const CString label = text_of_id(b.label);
        float size = 0.55f * b.rect.height;
        float width = shrink_font_to_width(gc, label, size, b.rect.width, 1.0f);
        gc.setFontSize("Tahoma", size);
        // Measures the label itself when the fitted width is zero, negative or NaN.
        if (!(width > 0)) width = gc.getTextWidth(label.c_str(), label.byteSize() - 1);
        setFill(gc, theme_text_color(false));
        gc.setTextPosition(b.rect.x + (b.rect.width - width) / 2, b.rect.y + 0.7f * b.rect.height);
        show_text(gc, label);
    }
}

// Small arrows fill their rect; a big one is two u-wide heads, the second shifted by r.width - u,
// so at 1.75u they overlap by 0.25u.
void CScreenSizeDrawer::paintArrow(CGraphContext& gc, int32_t arrow, const CRectF& r, bool pressed) const {
    setFill(gc, theme_frame_color(pressed));
    gc.setLineWidth(1.0f);
    const float u = m_Rects[stepDown].width;
    const bool left = arrow == stepDown || arrow == bigDown;
    const bool twice = arrow == bigDown || arrow == bigUp;
    const float w = twice ? u : r.width, h = r.height;
    // A head points left for the down arrows and right for the up ones, its back bent inward by a
    // curve reaching a third of the width.
    const auto shape = [&](float dx) {
        gc.beginPath();
        if (left) {
            gc.moveTo(r.x + dx + w, r.y);
            gc.lineTo(r.x + dx, r.y + h / 2);
            gc.lineTo(r.x + dx + w, r.y + h);
            gc.curveTo(r.x + dx + w - w / 3, r.y + h - h / 3, r.x + dx + w - w / 3, r.y + h / 3, r.x + dx + w, r.y);
        } else {
            gc.moveTo(r.x + dx, r.y);
            gc.lineTo(r.x + dx + w, r.y + h / 2);
            gc.lineTo(r.x + dx, r.y + h);
            gc.curveTo(r.x + dx + w / 3, r.y + h - h / 3, r.x + dx + w / 3, r.y + h / 3, r.x + dx, r.y);
        }
        gc.closePath();
        gc.drawCurrentPath(kDrawFill);
    };
    shape(0);
    if (twice) shape(r.width - u);
}

void CScreenSizeDrawer::paintRuler(CGraphContext& gc) {
    const CRectF& c = m_Rects[content];
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_frame_color(false));
    gc.setLineWidth(theme_line_width(false));
    // Millimetres of the drawing surface: 30 of them at the current density.
    const float base = c.y + 0.95f * c.height;
    const float x0 = c.x + (c.width - 30) / 2;
    // 31 ticks one unit apart, centred in the content area on a base at 95 % of its height; every
    // tenth is 10 long, every fifth 7, the rest 5.
    for (int i = 0; i <= 30; ++i) {
        const float length = i % 10 == 0 ? 10.0f : i % 5 == 0 ? 7.0f : 5.0f;
        gc.beginPath();
        gc.moveTo(x0 + float(i), base);
        gc.lineTo(x0 + float(i), base - length);
        gc.drawCurrentPath(kDrawStroke);
    }
}

// Lays out on every call, so geometry follows the given rect; title and arrows come from layers
// cached until invalidateLayers, the rest is painted fresh.
void CScreenSizeDrawer::draw(const CRectF& r, CGraphContext& gc) {
    gc.clear();
    gc.setAntialias(true);
    layout(r);
    setFill(gc, theme_haze_color());
    gc.fillRect(r);

    const CRectF& title = m_Rects[titleBar];
    if (CRectF::intersects(title, r)) {
        // The title layer is rebuilt while the cache is invalid or holds none, and is blended at
        // the origin.
        if (!m_bLayersValid || !m_TitleLayer)
            m_TitleLayer = paintedLayer(gc, title, [this](CGraphContext& lgc, const CRectF& box) { paintTitle(lgc, box); });
        if (m_TitleLayer)
            gc.blendLayer(m_TitleLayer, {0, 0}, CRectF{});
        else
            paintTitle(gc, title);
    }
    if (CRectF::intersects(m_Rects[bottomBar], r)) paintBottomBar(gc);

    gc.setLineWidth(theme_line_width(false));
    for (int32_t arrow = stepDown; arrow <= bigUp; ++arrow) {
        const CRectF& box = m_Rects[size_t(arrow)];
        auto& layers = m_ArrowLayers[size_t(arrow)];
        // A normal and a pressed layer per arrow, so a press only swaps layers; a missing one is
        // retried each draw while the arrow is painted directly.
        for (int pressed = 0; pressed < 2; ++pressed) {
            if (m_bLayersValid && layers[size_t(pressed)]) continue;
            layers[size_t(pressed)] = paintedLayer(gc, box, [&](CGraphContext& lgc, const CRectF& local) {
                paintArrow(lgc, arrow, local, pressed != 0);
            });
        }
        const bool pressed = m_Pressed == arrow;
        if (const CRefPtr<CGraphLayer>& layer = layers[pressed ? 1 : 0])
            gc.blendLayer(layer, {box.x, box.y}, CRectF{});
        else
            paintArrow(gc, arrow, box, pressed);
    }

    const CRectF& c = m_Rects[content];
    setFill(gc, theme_text_color(false));
    const CString label = text_of_id("T_ID_SCREEN_DIAGONAL");
    float size = 0.6f * title.height;
    float width = shrink_font_to_width(gc, label, size, c.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    if (!(width > 0)) width = gc.getTextWidth(label.c_str(), label.byteSize() - 1);
    gc.setTextPosition(c.x + (c.width - width) / 2, c.y + 0.1f * c.height);
    show_text(gc, label);

    const CString value = screen_size_value_text(settings_page_screen().diagonalInches());
    gc.setFontSize("Arial", title.height);
    const float valueWidth = gc.getTextWidth(value.c_str(), value.byteSize() - 1);
    gc.setTextPosition(c.x + (c.width - valueWidth) / 2, c.y + 0.3f * c.height);
    show_text(gc, value);

    paintRuler(gc);
    m_bLayersValid = true;
}

// ---------------------------------------------------------------- state

CScreenSizeDrawer* CScreenSizeState::sizeDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CScreenSizeDrawer>(own.get());
}

// Keeps the frame's drawer for leave and clears it so only this page shows; a null drawer does not
// overwrite one saved before.
void CScreenSizeState::hideFrameDrawer() {
    CRefPtr<CFrame> frame = getFrame();
    if (!frame) return;
    CRefPtr<CDrawer> own = frame->getOwnDrawer();
    if (own) m_SavedDrawer = own;
    frame->setDrawer(CRefPtr<CDrawer>());
}

void CScreenSizeState::takeOpening(CRefPtr<CEvent>& event) {
    auto* opening = event ? queryAs<CScreenSizeOpenEvent>(event.get()) : nullptr;
    if (!opening) return;
    // A nonzero m_Value means first run, which changes title and button labels, so the cached
    // layers are dropped; the entry diagonal lets Apply detect a change and Cancel restore it.
    m_bFirstRun = opening->m_Value != 0;
    if (CScreenSizeDrawer* d = sizeDrawer()) {
        d->setFirstRun(m_bFirstRun);
        d->invalidateLayers();
    }
    m_DiagonalAtEntry = settings_page_screen().diagonalInches();
}

// On first run, positive densities already in the device info skip the page: they go into the
// page's screen settings and the next dialog is requested.
void CScreenSizeState::passOnWithStoredDensities() {
    if (!m_bFirstRun) return;
    CDeviceInfo& info = CDeviceInfo::instance();
    const float x = float(info.m_DpiX.get()), y = float(info.m_DpiY.get());
    if (!(x > 0 && y > 0)) return;
    settings_page_screen().setDpi(x, y);
    postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
}

// Opening takes the event then hides the frame drawer; coming back by the back event only hides it
// again.
void CScreenSizeState::enter(CRefPtr<CEvent>& event) {
    if (event && queryAs<CScreenSizeOpenEvent>(event.get())) {
        takeOpening(event);
        hideFrameDrawer();
    } else if (event && queryAs<CSettingsBackEvent>(event.get())) {
        hideFrameDrawer();
    }
    passOnWithStoredDensities();
}

void CScreenSizeState::onReenter(CRefPtr<CEvent>& event) {
    takeOpening(event);
    passOnWithStoredDensities();
}

void CScreenSizeState::leave(CRefPtr<CEvent>&) {
    // On first run the frame drawer stays hidden; otherwise the one saved on entry returns.
    if (m_bFirstRun) return;
    CRefPtr<CFrame> frame = getFrame();
    if (frame && m_SavedDrawer) frame->setDrawer(m_SavedDrawer);
}

void CScreenSizeState::release(CScreenSizeDrawer& d, CPointF point) {
    const ScreenDensityAccess& screen = settings_page_screen();
    const float diagonal = screen.diagonalInches();
    switch (m_DownIndex) {
        case CScreenSizeDrawer::stepDown:
            if (CScreenSizeDrawer::minimum < diagonal) postDiagonal(diagonal - 0.1f);
            break;
        case CScreenSizeDrawer::stepUp:
            if (diagonal < CScreenSizeDrawer::maximum) postDiagonal(diagonal + 0.1f);
            break;
        case CScreenSizeDrawer::bigDown:
            // The 0.95 slack lets a full step land on the limit: at minimum + 1.0, diagonal - 0.95
            // is minimum + 0.05, so the step is allowed despite float error.
            if (CScreenSizeDrawer::minimum < diagonal - 0.95f) postDiagonal(diagonal - 1.0f);
            break;
        case CScreenSizeDrawer::bigUp:
            if (diagonal + 0.95f < CScreenSizeDrawer::maximum) postDiagonal(diagonal + 1.0f);
            break;
        case CScreenSizeDrawer::bottomBar: {
            const int32_t button = d.hitBarButton(point);
            if (button != m_Pressed || button < 0) break;
            if (m_bFirstRun && button == CScreenSizeDrawer::rightButton) {
                CDeviceInfo::instance().setDpi(screen.dpiX(), screen.dpiY());
                postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
            } else if (m_bFirstRun) {
                // Quit on first run sets both device densities to -1 before the application close
                // is posted.
                CDeviceInfo::instance().setDpi(-1.0f, -1.0f);
                postCloseApp();
            } else if (button == CScreenSizeDrawer::rightButton) {
                // A change above 0.01 inch goes through the apply page, whose answer runs
                // applyScreenDpi; otherwise Apply just goes back.
                if (std::fabs(m_DiagonalAtEntry - diagonal) > 0.01f)
                    postEvent(CRefPtr<CEvent>(new CSettingsApplyEvent([](int32_t answer) { applyScreenDpi(answer != 0); })));
                else
                    postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            } else {
                // Cancel reposts the diagonal seen on entry, when positive, to undo the steps,
                // then goes back.
                if (m_DiagonalAtEntry > 0) postDiagonal(m_DiagonalAtEntry);
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            }
            break;
        }
        default: break;
    }
}

// Kind 1 on an arrow or the bottom bar captures input and records the press; kind 2 while
// capturing runs release if over the pressed rect, then clears the press. Anything else returns
// false.
bool CScreenSizeState::onMouse(int32_t kind, CPointF point) {
    CScreenSizeDrawer* d = sizeDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t c = d->hitTest(point);
    if (kind == 1) {
        m_DownIndex = c;
        if (c >= CScreenSizeDrawer::stepDown && c <= CScreenSizeDrawer::bigUp) {
            frame->captureInput();
            m_Pressed = c;
            d->setPressed(c, c);
            return true;
        }
        if (c == CScreenSizeDrawer::bottomBar) {
            frame->captureInput();
            m_Pressed = d->hitBarButton(point);
            // m_Pressed is -1 for a press between the buttons; the bar area is repainted either
            // way.
            d->setPressed(m_Pressed, CScreenSizeDrawer::bottomBar);
            return true;
        }
        return false;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    if (c == m_DownIndex) release(*d, point);
    m_Pressed = -1;
    m_DownIndex = -1;
    d->setPressed(-1, -1);
    return true;
}

}  // namespace zozodi
