/*
 * Draws and drives two map-screen buttons: one opens the settings root, the other hides the
 * emerging panels and opens the bookmarks root. Each drawer renders its look into a layer once and
 * blends it at paint time. Both machines share pressAndRelease, which captures on a press and
 * shows the pressed look, then on a captured release runs the button's action and shows the
 * released look. The user-functions drawer listens for colour changes and renders its layer again
 * at the next paint.
 */
#include "zozodi/mapscreen/CMapScreenButtons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/MapWidgetFrame.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSetButtonDrawer, CDrawer, "zozodi.drawer.setbtn")
ZOZODI_REGISTER_CLASS(CUserFunctionsButtonDrawer, CDrawer, "zozodi.drawer.userfunctionsbtn")
ZOZODI_REGISTER_CLASS(CSetButtonFSM, CFrameFSM, "zozodi.fsm.framefsm.setbtn")
ZOZODI_REGISTER_CLASS(CUserFunctionsButtonFSM, CFrameFSM, "zozodi.fsm.framefsm.userfuntionsbtn")

namespace {

// The screens the buttons open are built by the application; entering a
// root that is not built (or whose class is not there) does nothing.
void enterRoot(const char* key) { postEnterRoot(findClass(key), CRefPtr<CEvent>()); }

// The button's layer cleared and set up with the panel colours of the look;
// empty without a layer.
CRefPtr<CGraphContext> beginButtonLayer(const CRefPtr<CGraphLayer>& layer, bool pressed) {
    // Fill, stroke and line width come from the theme for the pressed or released look; callers
    // draw their paths over the cleared layer.
    CRefPtr<CGraphContext> gc = layer ? layer->getGraphContext() : CRefPtr<CGraphContext>();
    if (!gc) return gc;
    gc->clear();
    gc->setAntialias(true);
    setFill(*gc, theme_fill_color(pressed));
    setStroke(*gc, theme_frame_color(pressed));
    gc->setLineWidth(theme_line_width(pressed));
    return gc;
}

// Press: capture and show pressed. Release while capturing: let go, run
// `released` (with the release point), show released. True when taken.
template <class Drawer, class Released>
bool pressAndRelease(CFrame* frame, Drawer* drawer, int32_t kind, Released&& released) {
    // Kind 1 is the press and kind 2 the release; other kinds, and a release with no capture, are
    // not taken.
    if (!drawer || !frame) return false;
    if (kind == 1) {
        frame->captureInput();
        drawer->renderButton(true);
        request_redraw(drawer->rect());
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // The action runs after the capture is let go and before the released look is rendered.
    released();
    drawer->renderButton(false);
    request_redraw(drawer->rect());
    return true;
}

}  // namespace

// ---- SET

CSetButtonDrawer::CSetButtonDrawer() { make_text_id(m_Label, "SET"); }

CSetButtonDrawer::~CSetButtonDrawer() { release_text_id(m_Label); }

void CSetButtonDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // Without a positive size the first paint rectangle becomes the button's own; later paints
    // keep it.
    if (!(m_Rect.width > 0 && m_Rect.height > 0)) m_Rect = rect;
    if (!m_Path) {
        m_Path = gc.createPath();
        if (!m_Path) return;
        // Rounds the pressed line width to the nearest whole (2.4 gives 2, 2.5 gives 3) and insets
        // the frame by it on every side.
        const float lw = std::trunc(theme_line_width(true) + 0.5f);
        m_Path->addRoundedRect({lw, lw, m_Rect.width - 2 * lw, m_Rect.height - 2 * lw}, 0.15f, 0.3f);
    }
    if (!m_Layer) {
        // The layer is made once the drawer has a context to make it from, and is rendered before
        // its first blend.
        m_Layer = gc.createLayer({m_Rect.width, m_Rect.height}, true);
        if (!m_Layer) return;
        renderButton(false);
    }
    gc.blendLayer(m_Layer, {m_Rect.x, m_Rect.y}, {0, 0, -0.0f, -0.0f});
}

void CSetButtonDrawer::renderButton(bool pressed) {
    if (!m_Path) return;
    CRefPtr<CGraphContext> gc = beginButtonLayer(m_Layer, pressed);
    if (!gc) return;
    gc->drawPath(m_Path, kDrawFillStroke);
    // Font of two thirds of the height and baseline at three quarters; a 60-wide button with
    // 30-wide text starts it at 15.
    gc->setFontSize("Tahoma", m_Rect.height * 0.66666f);
    setFill(*gc, theme_text_color(pressed));
    const CString text = m_Label ? text_id_string(m_Label) : CString();
    const size_t length = std::strlen(text.c_str());
    gc->setTextPosition((m_Rect.width - gc->getTextWidth(text.c_str(), length)) / 2, m_Rect.height * 0.75f);
    gc->showText(text.c_str(), length);
}

void CSetButtonFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

bool CSetButtonFSM::onMouse(int32_t kind, CPointF) {
    CRefPtr<CDrawer> own = getDrawer();
    // Wherever the release falls: the press chose the settings.
    return pressAndRelease(frame(), queryAs<CSetButtonDrawer>(own.get()), kind,
                           [] { enterRoot("zozodi.root.settings.main"); });
}

// ---- user functions

CUserFunctionsButtonDrawer::CUserFunctionsButtonDrawer() { ColorSettingsList::instance().addListener(this); }

CUserFunctionsButtonDrawer::~CUserFunctionsButtonDrawer() { ColorSettingsList::instance().removeListener(this); }

void CUserFunctionsButtonDrawer::colorsChanged() {
    // Only raises the flag and asks for a redraw; the next draw renders the layer with the new
    // colours.
    m_bColorsChanged.store(true);
    request_redraw(m_Rect);
}

void CUserFunctionsButtonDrawer::buildPaths(CGraphContext& gc) {
    m_Body = gc.createPath();
    m_Outline = gc.createPath();
    m_Star = gc.createPath();
    // If any path fails, all are dropped, so the next draw tries again and renderButton draws
    // nothing meanwhile.
    if (!m_Body || !m_Outline || !m_Star) {
        m_Body.reset();
        m_Outline.reset();
        m_Star.reset();
        return;
    }
    const float t = theme_line_width(true), n = theme_line_width(false);
    const float w = m_Rect.width, h = m_Rect.height;
    // k is a quarter of the smaller side less t: width 40, height 32 and t 2 give 7.5, with the
    // corner's control points 0.3 k in.
    const float k = std::min(h - t, w - t) / 4;
    const float e = t + n;
    // A tab open to the right and the bottom, its top-left corner rounded.
    m_Body->moveTo(e, h);
    m_Body->lineTo(e, e + k);
    m_Body->curveTo(e, e + 0.3f * k, e + 0.3f * k, e, e + k, e);
    m_Body->lineTo(w, e);
    m_Body->lineTo(w, h);
    m_Body->closePath();
    m_Outline->moveTo(t, h);
    m_Outline->lineTo(t, t + k);
    m_Outline->curveTo(t, t + 0.3f * k, t + 0.3f * k, t, t + k, t);
    m_Outline->lineTo(w, t);
    // Ten corners from the top, alternately on the outer and inner radius.
    const float R = 0.6f * (h - t);
    const float cx = w / 2, cy = h / 2 + 0.1f * R;
    for (int i = 0; i < 10; ++i) {
        const double angle = M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2 == 0) ? 0.55 * R : 0.55 * R * 0.476190;
        const float x = float(cx + r * std::cos(angle)), y = float(cy - r * std::sin(angle));
        if (i == 0)
            m_Star->moveTo(x, y);
        else
            m_Star->lineTo(x, y);
    }
    m_Star->closePath();
}

void CUserFunctionsButtonDrawer::draw(const CRectF&, CGraphContext& gc) {
    if (!m_Body) buildPaths(gc);
    if (!m_Body) return;
    if (!m_Layer) {
        m_Layer = gc.createLayer({m_Rect.width, m_Rect.height}, true);
        if (!m_Layer) return;
        // The first render already uses the current colours, so a change raised earlier need not
        // render again.
        m_bColorsChanged.store(false);
        renderButton(false);
    }
    // Reads and clears the flag at once; a change raised after this point waits for the next
    // paint.
    if (m_bColorsChanged.exchange(false)) renderButton(false);
    gc.blendLayer(m_Layer, {m_Rect.x, m_Rect.y}, {0, 0, -0.0f, -0.0f});
}

void CUserFunctionsButtonDrawer::renderButton(bool pressed) {
    if (!m_Body) return;
    CRefPtr<CGraphContext> gc = beginButtonLayer(m_Layer, pressed);
    if (!gc) return;
    gc->drawPath(m_Body, kDrawFill);
    gc->drawPath(m_Outline, kDrawStroke);
    setFill(*gc, theme_text_color(pressed));
    gc->drawPath(m_Star, kDrawFill);
}

void CUserFunctionsButtonFSM::getInitialState(CRefPtr<CFSMState>& state) { state.reset(new CNopState); }

bool CUserFunctionsButtonFSM::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getDrawer();
    // Flag 0 hides every emerging panel, which the scaler answers by closing its list; bookmarks
    // open only when the release falls inside the frame.
    return pressAndRelease(frame(), queryAs<CUserFunctionsButtonDrawer>(own.get()), kind, [&] {
        CRefPtr<CHideEmergingMapPanelsEvent> hide(new CHideEmergingMapPanelsEvent);
        const float none[4] = {0, 0, -0.0f, -0.0f};
        hide->arm(0, 0, 0, none, 0);
        postEvent(CRefPtr<CEvent>(hide.get()));
        // The left edge belongs to the button, the top edge does not.
        const CRectF& r = frame()->getRect();
        // With x 10 and width 40, a release at x 10 counts and one at x 50 does not; a release on
        // the top edge is outside.
        if (r.x <= point.x && point.x < r.x + r.width && r.y < point.y && point.y < r.y + r.height)
            enterRoot("zozodi.root.bookmarks");
    });
}

CRefPtr<CFrame> createUserFunctionsButton(const CRectF& rect) {
    CRefPtr<CUserFunctionsButtonDrawer> drawer(new CUserFunctionsButtonDrawer);
    // The rectangle is set before the first paint because this drawer's draw ignores the paint
    // rectangle.
    drawer->setRect(rect);
    return make_widget_frame(rect, CRefPtr<CDrawer>(drawer.get()), new CUserFunctionsButtonFSM);
}

}  // namespace zozodi
