/*
 * Implements the route colour page in two parts. The drawer lays out a title, a bottom item bar,
 * four vertical colour sliders, two toggle buttons and a preview strip; the state turns presses,
 * drags and releases into slider levels. loadColors fills the sliders from the map view when the
 * frame's drawer is a haze over a navcore map, else from the active scheme. A slider's level maps
 * to a spectrum colour and its enabled flag to alpha. commitColors writes them back only after a
 * release marked the page dirty, and leaving commits and restores the day/night mode read at
 * entry.
 */
#include "zozodi/settings/CRouteColorPage.h"

#include <algorithm>
#include <cmath>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapRouteColors.h"
#include "zozodi/mapscreen/PositionPointer.h"
#include "zozodi/mapscreen/SliderSpectrum.h"
#include "zozodi/settings/PageGeometry.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteColorState, CFrameState, "zozodi.state.settings.routecolor")
ZOZODI_REGISTER_CLASS(CRouteColorDrawer, CDrawer, "zozodi.drawer.settings.routecolor")

namespace {

// Given to the drag tracker in the constructor; a release jumps a slider to the tapped level only
// when the tracker saw no vertical stroke.
constexpr float kDragThreshold = 10.0f;

// A level stands for the spectrum colour at 255 - level.
ColorF colorOfLevel(uint8_t level) {
    const float p = 255.0f - float(level);
    return {spectrum_red(p, 255.0f), spectrum_green(p, 255.0f), spectrum_blue(p, 255.0f), 1.0f};
}

bool isSlider(int32_t part) { return part >= CRouteColorDrawer::routeBody && part <= CRouteColorDrawer::passedFrame; }

}  // namespace

// ---------------------------------------------------------------- drawer

CRouteColorDrawer::CRouteColorDrawer()
    : m_Route(CString(), CRefPtr<CGraphImage>()), m_Passed(CString(), CRefPtr<CGraphImage>()) {}

// Slider parts 2 to 5 map to indices 0 to 3, e.g. passedBody (4) to m_Sliders[2]; any other part
// gives null.
CSlider* CRouteColorDrawer::sliderOf(int32_t part) { return isSlider(part) ? &m_Sliders[size_t(part - routeBody)] : nullptr; }

const CSlider* CRouteColorDrawer::sliderOf(int32_t part) const {
    return isSlider(part) ? &m_Sliders[size_t(part - routeBody)] : nullptr;
}

// All rects are fractions of r: a is a gap of 2 % of the width, p one of 2 % of the height; the
// title takes the top 9 %, the bar the bottom 12 %.
void CRouteColorDrawer::layout(const CRectF& r) {
    const float a = 0.02f * r.width, p = 0.02f * r.height;
    m_Rects[titlePart] = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Rects[titlePart]);
    m_Rects[barPart] = {r.x, r.y + 0.88f * r.height, r.width, 0.12f * r.height};
    m_ItemBar = CItemList();
    m_ItemBar.setRect(m_Rects[barPart]);
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_HELP"}) m_ItemBar.addItem(CString(id));
    m_ItemBar.addItem(CString(m_DayNightLabelMode == 1 ? "T_ID_NIGHT_MODE" : "T_ID_DAY_MODE"));
    m_ItemBar.setItemEnabled(barHelp, false);
    m_ItemBar.setBlankWhenDisabled(true);
    // Four columns share the width left after 8.5 gaps: left margin, four gaps, the 2.5-gap
    // preview, right margin. For width 800, a = 16 and c = (800 - 136) / 4 = 166.
    const float c = (r.width - 8.5f * a) * 0.25f;
    // Columns begin under the title, the button row and a p gap on each side of it, and end p
    // above the bar: for height 480, top 120, height 292.8, bar at 422.4.
    const float top = r.y + 0.09f * r.height + 2 * p + 0.12f * r.height;
    const float height = (0.79f * r.height - 0.12f * r.height) - 3 * p;
    CRectF column{r.x + a, top, c, height};
    m_Rects[routeBody] = column;
    column.x += c + a;
    m_Rects[routeFrame] = column;
    m_Preview = {column.x + c + a, top, 2.5f * a, height};
    column.x = m_Preview.x + m_Preview.width + a;
    m_Rects[passedBody] = column;
    column.x += c + a;
    m_Rects[passedFrame] = column;
    for (int32_t part = routeBody; part <= passedFrame; ++part) sliderOf(part)->setRect(m_Rects[size_t(part)]);
    const float buttonTop = r.y + 0.09f * r.height + p;
    m_Rects[routeButton] = {m_Rects[routeBody].x, buttonTop, 2 * c + a, 0.12f * r.height};
    m_Rects[passedButton] = {m_Rects[passedBody].x, buttonTop, 2 * c + a, 0.12f * r.height};
    m_Route.layout(m_Rects[routeButton], CButton::iconLeft, true);
    m_Route.setText(text_of_id("T_ID_ROUTE"), false);
    m_Passed.layout(m_Rects[passedButton], CButton::iconLeft, true);
    m_Passed.setText(text_of_id("T_ID_ROUTE_PASSED"), false);
    m_bLaidOut = true;
}

void CRouteColorDrawer::setDayNightLabel(int32_t mode) {
    if (mode == m_DayNightLabelMode) return;
    m_DayNightLabelMode = mode;
    if (m_bLaidOut) m_ItemBar.setItemText(barDayNight, CString(mode == 1 ? "T_ID_NIGHT_MODE" : "T_ID_DAY_MODE"));
}

// The slider repaints only when its byte value changes, but the preview, which shows all four
// levels, is always requested; a non-slider part causes only that redraw.
void CRouteColorDrawer::setSliderLevel(int32_t part, int32_t level) {
    if (CSlider* s = sliderOf(part); s && s->value() != uint8_t(level)) {
        s->setValue(uint8_t(level));
        s->invalidate();
    }
    request_redraw(m_Preview);
}

uint8_t CRouteColorDrawer::sliderLevelAt(int32_t part, CPointF point) const {
    const CSlider* s = sliderOf(part);
    return s ? s->valueAt(point) : 0;
}

uint8_t CRouteColorDrawer::sliderLevel(int32_t part) const {
    const CSlider* s = sliderOf(part);
    return s ? s->value() : 0;
}

void CRouteColorDrawer::setSliderEnabled(int32_t part, bool on) {
    if (CSlider* s = sliderOf(part); s && s->isEnabled() != on) {
        s->setEnabled(on);
        s->invalidate();
    }
    request_redraw(m_Preview);
}

bool CRouteColorDrawer::sliderEnabled(int32_t part) const {
    const CSlider* s = sliderOf(part);
    return s && s->isEnabled();
}

// Only the slider equal to part ends up selected, and only sliders whose flag flips repaint; -1
// clears every slider and both buttons.
void CRouteColorDrawer::setPressedPart(int32_t part) {
    m_PressedPart = part;
    for (int32_t t = routeBody; t <= passedFrame; ++t) {
        CSlider* s = sliderOf(t);
        if (s->isSelected() == (part == t)) continue;
        s->setSelected(part == t);
        s->invalidate();
    }
    m_Route.setPressed(part == routeButton, true);
    m_Passed.setPressed(part == passedButton, true);
}

// First hit in enum order from title to passed button, else noPart; the preview strip is no part.
int32_t CRouteColorDrawer::hitTest(CPointF p) const {
    for (int32_t part = titlePart; part <= passedButton; ++part)
        if (page_rect_contains(m_Rects[size_t(part)], p)) return part;
    return noPart;
}

// Alpha 0 stores a disabled slider in the scheme; loadColors reads any alpha above 0.0001 back as
// enabled.
ColorF CRouteColorDrawer::sliderColor(int32_t part) const {
    ColorF c = colorOfLevel(sliderLevel(part));
    if (!sliderEnabled(part)) c.a = 0;
    return c;
}

// The upper half of the strip shows the route ahead, the lower half the passed route: body colour
// fill, frame colour strokes on the left and right edges, inset by half a line so they stay
// inside. A half whose body slider is off stays blank.
void CRouteColorDrawer::drawPreview(CGraphContext& gc) {
    const float line = theme_line_width(true);
    CRectF inner = m_Preview;
    CRectF::inflate(inner, -line / 2, 0);
    const struct {
        int32_t body, frame;
        float top;
    } halves[] = {{routeBody, routeFrame, inner.y}, {passedBody, passedFrame, inner.y + inner.height / 2}};
    for (const auto& half : halves) {
        if (!sliderEnabled(half.body)) continue;
        const CRectF r{inner.x, half.top, inner.width, inner.height / 2};
        setFill(gc, colorOfLevel(sliderLevel(half.body)));
        gc.fillRect(r);
        gc.setLineWidth(line);
        setStroke(gc, colorOfLevel(sliderLevel(half.frame)));
        gc.beginPath();
        gc.moveTo(r.x, r.y);
        gc.lineTo(r.x, r.y + r.height);
        gc.moveTo(r.x + r.width, r.y);
        gc.lineTo(r.x + r.width, r.y + r.height);
        gc.drawCurrentPath(kDrawStroke);
    }
    // The vehicle on the route, upright.
    const float side = 2 * 1.02f * m_Preview.width;
    const CRectF marker{m_Preview.x + m_Preview.width / 2 - side / 2, m_Preview.y + 0.42f * m_Preview.height - side / 2,
                        side, side};
    ColorF white{1, 1, 1, 1}, black{0, 0, 0, 1};
    theme_adjust_color(white);
    theme_adjust_color(black);
    setStroke(gc, white);
    setFill(gc, black);
    gc.setLineWidth(line);
    gc.beginPath();
    draw_pointer_2d(marker, 0, gc, true);
    gc.drawCurrentPath(kDrawFillStroke);
}

// Title and bar repaint only where the clip touches them; buttons, sliders and preview are drawn
// on every call.
void CRouteColorDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    if (!m_bLaidOut) layout(rect);
    if (CRectF::intersects(clip, m_Rects[titlePart])) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, m_Rects[barPart])) m_ItemBar.draw(gc);
    m_Route.draw(gc);
    sliderOf(routeBody)->draw(gc);
    sliderOf(routeFrame)->draw(gc);
    m_Passed.draw(gc);
    sliderOf(passedBody)->draw(gc);
    sliderOf(passedFrame)->draw(gc);
    drawPreview(gc);
}

// ---------------------------------------------------------------- state

CRouteColorState::CRouteColorState() { m_Drag.threshold = kDragThreshold; }

CRouteColorDrawer* CRouteColorState::drawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CRouteColorDrawer>(own.get());
}

CNavcoreDrawer* CRouteColorState::mapDrawer() const {
    // Null unless the frame's drawer is a haze drawer over a navcore map; callers then fall back
    // to the colour scheme.
    CRefPtr<CDrawer> frameDrawer = getDrawer();
    auto* haze = queryAs<CHazeDrawer>(frameDrawer.get());
    return haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
}

void CRouteColorState::loadColors() {
    CRouteColorDrawer* d = drawer();
    if (!d) return;
    // Body, passed body, frame, passed frame.
    std::array<ColorF, 4> colors;
    // The map view's colours come first, as they are what the map shows now.
    if (CNavcoreDrawer* map = mapDrawer()) {
        colors = map->view().routeColorsForSettings();
    } else {
        ColorSettings* active = mapCommandColorSchemes().getActive();
        colors = {active->getRouteBodyColor(), active->getPassedRouteBodyColor(), active->getRouteFrameColor(),
                  active->getPassedRouteFrameColor()};
    }
    const std::pair<int32_t, ColorF> sliders[] = {{CRouteColorDrawer::routeBody, colors[0]},
                                                  {CRouteColorDrawer::routeFrame, colors[2]},
                                                  {CRouteColorDrawer::passedBody, colors[1]},
                                                  {CRouteColorDrawer::passedFrame, colors[3]}};
    for (const auto& [part, c] : sliders) {
        d->setSliderLevel(part, slider_value_of_color(c.r, c.g, c.b));
        // Level from the colour's spectrum position; enabled while its alpha is visible. The array
        // holds the passed body before the frames, hence the index order above.
        d->setSliderEnabled(part, c.a > 0.0001f);
    }
}

void CRouteColorState::commitColors() {
    CRouteColorDrawer* d = drawer();
    // Writes nothing unless a slider or button release set m_bDirty since the last commit, and
    // clears it only after writing.
    if (!m_bDirty || !d) return;
    ColorSettings* active = mapCommandColorSchemes().getActive();
    const ColorF body = d->sliderColor(CRouteColorDrawer::routeBody);
    const ColorF frame = d->sliderColor(CRouteColorDrawer::routeFrame);
    const ColorF passedBody = d->sliderColor(CRouteColorDrawer::passedBody);
    const ColorF passedFrame = d->sliderColor(CRouteColorDrawer::passedFrame);
    active->setRouteBodyColor(body.r, body.g, body.b, body.a);
    active->setRouteFrameColor(frame.r, frame.g, frame.b, frame.a);
    active->setPassedRouteBodyColor(passedBody.r, passedBody.g, passedBody.b, passedBody.a);
    active->setPassedRouteFrameColor(passedFrame.r, passedFrame.g, passedFrame.b, passedFrame.a);
    // The renderer takes them under its own lock at its next render.
    markRouteColorsChanged();
    // A render is asked for only while the map is open and neither dragged nor zoomed.
    if (CNavcoreDrawer* map = mapDrawer(); map && map->mapOpen() && !map->dragging() && !map->zooming())
        map->requestRender(false);
    m_bDirty = false;
}

void CRouteColorState::onReenter(CRefPtr<CEvent>& event) {
    CRouteColorDrawer* d = drawer();
    if (!d || !event || !queryAs<CRouteColorEvent>(event.get())) return;
    MainSettings& settings = settings_page_main_settings();
    // The settings mode is read, replaced by the map's mode for the label, then read again below:
    // leave restores the settings value, not the label.
    m_SavedDayNightMode = settings.getDayNightMode();
    // The label shows the scheme the map shows now.
    if (CNavcoreDrawer* map = mapDrawer()) m_SavedDayNightMode = map->view().night() ? 1 : 0;
    d->setDayNightLabel(m_SavedDayNightMode);
    push_screen_title(CString("T_ID_ROUTE_COLOR"));
    request_full_redraw();
    m_SavedDayNightMode = settings.getDayNightMode();
    loadColors();
}

// Commit before restoring, so edits made after a mode switch reach that mode's scheme.
void CRouteColorState::leave(CRefPtr<CEvent>&) {
    commitColors();
    settings_page_main_settings().setDayNightMode(m_SavedDayNightMode);
}

// Kind 1 presses any part and captures input; kind 3 while capturing adjusts the slider under the
// pointer; kind 2 releases and acts only when the release is on the pressed part.
bool CRouteColorState::onMouse(int32_t kind, CPointF point) {
    CRouteColorDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t part = d->hitTest(point);
    if (kind == 1) {
        if (part == CRouteColorDrawer::noPart) return false;
        frame->captureInput();
        d->setPressedPart(part);
        m_Drag.press(point);
        if (part == CRouteColorDrawer::barPart) d->itemBar().setPressed(d->itemBar().hitTest(point), false);
        if (isSlider(part)) {
            m_PressLevel = d->sliderLevelAt(part, point);
            // A slider and its pair: body and frame of the same route part.
            const int32_t first = part <= CRouteColorDrawer::routeFrame ? CRouteColorDrawer::routeBody
                                                                         : CRouteColorDrawer::passedBody;
            // Touching either slider of a pair turns both on: parts 2 and 3 give first 2, parts 4
            // and 5 give first 4, and first + 1 is the frame.
            d->setSliderEnabled(first, true);
            d->setSliderEnabled(first + 1, true);
            m_LastPoint = point;
        }
        return true;
    }
    if (!frame->isCapturing()) return false;
    if (kind == 3) {
        m_Drag.update(point);
        // Whole millimetres of each move; the stroke moves the slider under
        // the pointer now.
        if (std::fabs(point.y - m_LastPoint.y) > 1.0f) {
            // Moving down lowers the level: level 100 and y going from 50 to 53.7 gives 100 - 3 =
            // 97, clamped to 0..255. m_LastPoint moves only once a move exceeds 1, so slow moves
            // add up; over a non-slider the read level is 0 and the write only redraws the
            // preview.
            const int32_t v = int32_t(d->sliderLevel(part)) - int32_t(std::trunc(point.y - m_LastPoint.y));
            m_LastPoint = point;
            m_Level = std::clamp(v, 0, 255);
            d->setSliderLevel(part, m_Level);
        }
        return true;
    }
    if (kind != 2) return false;
    frame->releaseInput();
    if (part == d->pressedPart()) {
        switch (part) {
            case CRouteColorDrawer::barPart:
                switch (d->itemBar().hitTest(point)) {
                    case CRouteColorDrawer::barBack:
                        pop_screen_title();
                        d->itemBar().setPressed(-1, false);
                        postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
                        break;
                    case CRouteColorDrawer::barToMap:
                        pop_screen_title();
                        d->itemBar().setPressed(-1, true);
                        postUnwindRoot(CRefPtr<CEvent>());
                        break;
                    case CRouteColorDrawer::barDayNight: {
                        d->itemBar().setPressed(-1, true);
                        // Edits go to the scheme of the mode being left; then label 1 switches the
                        // settings to 0 and anything else to 1, the label takes what the settings
                        // report, and the new scheme's colours load.
                        commitColors();
                        MainSettings& settings = settings_page_main_settings();
                        settings.setDayNightMode(d->dayNightLabel() == 1 ? 0 : 1);
                        d->setDayNightLabel(settings.getDayNightMode());
                        loadColors();
                        break;
                    }
                    default: break;
                }
                break;
            case CRouteColorDrawer::routeBody:
            case CRouteColorDrawer::routeFrame:
            case CRouteColorDrawer::passedBody:
            case CRouteColorDrawer::passedFrame:
                // A tap or sideways stroke jumps to the level under the release point; a vertical
                // stroke keeps what the moves set. Both mark the page dirty.
                if (m_Drag.direction != CDragTracker::vertical) {
                    m_Level = d->sliderLevelAt(part, point);
                    d->setSliderLevel(part, m_Level);
                }
                m_bDirty = true;
                break;
            case CRouteColorDrawer::routeButton:
            case CRouteColorDrawer::passedButton: {
                // Each button toggles its pair to the opposite of the body's current state.
                const int32_t body =
                    part == CRouteColorDrawer::routeButton ? CRouteColorDrawer::routeBody : CRouteColorDrawer::passedBody;
                const bool on = !d->sliderEnabled(body);
                d->setSliderEnabled(body, on);
                d->setSliderEnabled(body + 1, on);
                m_bDirty = true;
                break;
            }
            default: break;
        }
    }
    m_Drag.clear();
    d->setPressedPart(-1);
    return true;
}

}  // namespace zozodi
