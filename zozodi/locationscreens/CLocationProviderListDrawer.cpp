/*
 * Paints the provider list page: a title, a selector box with the shown provider's name or the
 * no-providers text, an arrow cap at the box's right end and a connect button below it. All sizes
 * derive from the unit u, which is 14% of the rectangle's height. Each draw stores the arrow and
 * button rectangles, and hitTest reads them, so hit areas follow the last paint. The three text
 * ids are taken in the constructor and released in the destructor. The item marked pressed is
 * drawn with the theme's pressed line width and colours.
 */
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"

#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationProviderListDrawer, CDrawer, "zozodi.drawer.LocationProviderListDrawer")

namespace {

constexpr const char* kFace = "Tahoma";

// The look of an item: thick line and selected colours while pressed.
void itemLook(CGraphContext& gc, bool pressed) {
    gc.setLineWidth(theme_line_width(pressed));
    setStroke(gc, theme_frame_color(pressed));
    setFill(gc, theme_fill_color(pressed));
}

// The left edge counts as inside but the top edge does not, so a point exactly on r.y misses.
bool inside(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height;
}

}  // namespace

CLocationProviderListDrawer::CLocationProviderListDrawer() {
    make_text_id(m_ConnectText, "T_ID_GPS_CONNECT");
    make_text_id(m_TitleText, "T_ID_SELECT_PROVIDER");
    make_text_id(m_NoProvidersText, "T_ID_NO_PROVIDERS");
}

CLocationProviderListDrawer::~CLocationProviderListDrawer() {
    release_text_id(m_ConnectText);
    release_text_id(m_TitleText);
    release_text_id(m_NoProvidersText);
}

int32_t CLocationProviderListDrawer::hitTest(CPointF point) const {
    // The two rectangles never overlap, because the button starts half a unit below the arrow's
    // bottom, so the order only decides the fallback to kNone.
    if (inside(m_Arrow, point)) return kArrow;
    if (inside(m_Connect, point)) return kConnect;
    return kNone;
}

void CLocationProviderListDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    // Example: for a rectangle 400 wide and 300 high, u is 42, left and top are 10 in from x and
    // y, and w is 380.
    const float u = 0.14f * rect.height;
    const float left = rect.x + 0.025f * rect.width;
    // The top margin is a fraction of the width, not of the height.
    const float top = rect.y + 0.025f * rect.width;
    const float w = 0.95f * rect.width;

    setFill(gc, theme_text_color(false));
    gc.setFontSize(kFace, 0.65f * u);
    gc.setTextPosition(left + 0.1f * u, top + 0.75f * u);
    show_text(gc, text_id_string(m_TitleText));

    // The selector box sits 1.2 units below the top and is one unit high.
    const float t2 = top + 1.2f * u;
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    gc.addRoundedRect({left, t2, w, u}, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    gc.setFontSize(kFace, 0.7f * u);
    gc.setTextPosition(left + 0.1f * u, t2 + 0.75f * u);
    // With no shown provider, the box shows the no-providers text instead of a name.
    show_text(gc, m_Shown ? m_Shown->getDisplayName() : text_id_string(m_NoProvidersText));

    // The arrow is the box's last u-by-u square: in the example above it spans x+348 to x+390, and
    // the button starts at x+105, 190 wide and one unit below the box.
    m_Arrow = {left + w - u, t2, u, u};
    m_Connect = {left + 0.25f * w, t2 + 1.5f * u, 0.5f * w, u};
    // The arrow and the button are filled after the box's outline, so the arrow covers the box's
    // right end.
    drawArrow(gc, u);
    drawConnect(gc, u);
}

void CLocationProviderListDrawer::drawArrow(CGraphContext& gc, float u) {
    const CRectF& a = m_Arrow;
    const bool pressed = m_Pressed == kArrow;
    itemLook(gc, pressed);
    // The cap has a square left side and right corners rounded with a 0.2u radius.
    const float right = a.x + a.width, bottom = a.y + a.height;
    gc.beginPath();
    gc.moveTo(a.x, a.y);
    gc.lineTo(right - 0.2f * u, a.y);
    gc.curveTo(right - 0.06f * u, a.y, right, a.y + 0.06f * u, right, a.y + 0.2f * u);
    gc.lineTo(right, bottom - 0.2f * u);
    gc.curveTo(right, bottom - 0.06f * u, right - 0.06f * u, bottom, right - 0.2f * u, bottom);
    gc.lineTo(a.x, bottom);
    gc.closePath();
    gc.drawCurrentPath(kDrawFillStroke);

    // The triangle fills the middle two thirds of the cap and points right: in a 42-pixel cap it
    // is 28 wide and starts 7 in.
    const CRectF in{a.x + a.width / 6, a.y + a.height / 6, a.width * 2 / 3, a.height * 2 / 3};
    setFill(gc, theme_text_color(pressed));
    gc.beginPath();
    gc.moveTo(in.x, in.y);
    gc.lineTo(in.x + in.width, in.y + in.height / 2);
    gc.lineTo(in.x, in.y + in.height);
    gc.closePath();
    gc.drawCurrentPath(kDrawFill);
}

void CLocationProviderListDrawer::drawConnect(CGraphContext& gc, float u) {
    const CRectF& b = m_Connect;
    const bool pressed = m_Pressed == kConnect;
    itemLook(gc, pressed);
    gc.addRoundedRect(b, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawFillStroke);
    const CString text = text_id_string(m_ConnectText);
    gc.setFontSize(kFace, 0.55f * u);
    // Centring the label: a 90-wide text in a 190-wide button starts 50 from its left edge.
    const float width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    setFill(gc, theme_text_color(pressed));
    gc.setTextPosition(b.x + (b.width - width) / 2, b.y + 0.7f * u);
    show_text(gc, text);
}

}  // namespace zozodi
