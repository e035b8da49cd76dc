/*
 * Paints the route-restore banner: a rounded panel, the question fitted between the two buttons,
 * and the yes and no buttons. The button rectangles and the question width are computed once by
 * layout and kept. The machine reads those rectangles for hit testing and sets the pressed button
 * through the drawer. drawButton picks line width, frame, fill and text colour from whether that
 * button is the pressed or the focused one.
 */
#include "zozodi/routescreens/CRouteRestoreDrawer.h"

#include <algorithm>

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteRestoreDrawer, CDrawer, "zozodi.framedrawer.route.restore")

namespace {

// Corner size and roundness of the panel and the buttons.
constexpr float kCorner = 0.2f;
constexpr float kRoundness = 0.3f;

// `text` centred horizontally in [x, x + width), its baseline at `baseline`.
void centredText(CGraphContext& gc, const CString& text, float x, float width, float baseline) {
    const std::string bytes = text.str();
    const float used = gc.getTextWidth(bytes.data(), bytes.size());
    gc.setTextPosition(x + (width - used) * 0.5f, baseline);
    show_text(gc, text);
}

}  // namespace

CRouteRestoreDrawer::CRouteRestoreDrawer() {
    make_text_id(m_Question, "T_ID_ROUTE_RESTORE");
    make_text_id(m_YesText, "T_ID_YES");
    make_text_id(m_NoText, "T_ID_NO");
}

CRouteRestoreDrawer::~CRouteRestoreDrawer() {
    release_text_id(m_Question);
    release_text_id(m_YesText);
    release_text_id(m_NoText);
}

void CRouteRestoreDrawer::layout(const CRectF& r) {
    // Only the first rectangle is used; a later call with a different rect keeps the first layout.
    if (m_bLayoutDone) return;
    // A quarter of a low banner at most, so that the buttons keep a height.
    const float margin = std::min(r.width * 0.01f, 0.25f * r.height);
    // For a 500 x 40 banner: margin = min(5, 10) = 5, and each button is 90 x 30. Yes sits at x +
    // 5 and no at x + 405, and the question gets int(0.9 * (405 - 95)) = 279.
    const float buttonWidth = 0.2f * r.width - 2 * margin;
    const float buttonHeight = r.height - 2 * margin;
    m_Yes = {r.x + margin, r.y + margin, buttonWidth, buttonHeight};
    m_No = {r.x + 0.8f * r.width + margin, r.y + margin, buttonWidth, buttonHeight};
    // The question may use 90% of the gap between the right edge of yes and the left edge of no,
    // truncated to a whole number.
    m_QuestionWidth = int32_t(0.9f * (m_No.x - (m_Yes.x + m_Yes.width)));
    m_bLayoutDone = true;
}

void CRouteRestoreDrawer::draw(const CRectF& r, CGraphContext& gc) {
    layout(r);
    gc.setAntialias(true);
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.beginPath();
    // The panel is one thin line shorter than r, so the outer half of the bottom stroke still lies
    // inside r.
    gc.addRoundedRect({r.x, r.y, r.width, r.height - thin}, kCorner, kRoundness);
    gc.drawCurrentPath(kDrawFillStroke);

    const CString question = resolve_text_id(m_Question);
    // Starts at half the banner height; shrink_font_to_width is given this size and
    // m_QuestionWidth before the size is applied.
    float size = 0.5f * r.height;
    shrink_font_to_width(gc, question, size, float(m_QuestionWidth), 1.0f);
    gc.setFontSize(kThemeFont, size);
    setFill(gc, theme_text_color(false));
    // The question is centred across the whole banner, not only the gap between the buttons, with
    // its baseline at two thirds of the height.
    centredText(gc, question, r.x, r.width, r.y + 0.67f * r.height);

    // A button outside the clip is skipped, so a redraw limited to one button's rectangle does not
    // repaint the other button.
    const CRectF clip = gc.getClipRect();
    if (CRectF::intersects(m_Yes, clip)) drawButton(gc, Yes, m_YesText);
    if (CRectF::intersects(m_No, clip)) drawButton(gc, No, m_NoText);
}

void CRouteRestoreDrawer::drawButton(CGraphContext& gc, int32_t button, TextId text) {
    const bool pressed = m_Pressed == button;
    const bool focused = m_Focused == button;
    const float thick = theme_line_width(true);
    CRectF b = buttonRect(button);
    // Inset by the thick line width on each side, so the thicker frame of a pressed or focused
    // button stays inside its hit rectangle.
    CRectF::inflate(b, -thick, -thick);
    gc.setLineWidth(theme_line_width(pressed || focused));
    setStroke(gc, theme_frame_color(focused));
    setFill(gc, theme_fill_color(pressed));
    gc.beginPath();
    gc.addRoundedRect(b, kCorner, kRoundness);
    gc.drawCurrentPath(kDrawFillStroke);
    // The label size is half the inset button's height, so it follows the banner's height, not the
    // text length.
    gc.setFontSize(kThemeFont, 0.5f * b.height);
    setFill(gc, theme_text_color(pressed));
    centredText(gc, resolve_text_id(text), b.x, b.width, b.y + 0.67f * b.height);
}

}  // namespace zozodi
