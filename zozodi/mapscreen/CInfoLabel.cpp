#include "zozodi/mapscreen/CInfoLabel.h"

#include <algorithm>

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr float kMinimumFontSize = 1.0f;

// A rounded corner from the end of one side to the start of the next, as
// the info widgets draw theirs: control points at 0.3 of the radius from
// the corner on both sides.
void corner(CGraphContext& gc, CPointF from, CPointF at, CPointF to) {
    constexpr float k = 0.3f;
    gc.curveTo(at.x + (from.x - at.x) * k, at.y + (from.y - at.y) * k, at.x + (to.x - at.x) * k,
               at.y + (to.y - at.y) * k, to.x, to.y);
}

// Adds the plate to the current path; false when the alignment has none.
bool addPlate(CGraphContext& gc, const CRectF& r, int alignment) {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const float R = 0.15f * std::min(r.width, r.height);
    switch (alignment) {
    case 0:
        gc.addRoundedRect(r, 0.2f, 0.1f);  // closed already
        return true;
    case 1:  // square left side
        gc.moveTo(x0, y0);
        gc.lineTo(x1 - R, y0);
        corner(gc, {x1 - R, y0}, {x1, y0}, {x1, y0 + R});
        gc.lineTo(x1, y1 - R);
        corner(gc, {x1, y1 - R}, {x1, y1}, {x1 - R, y1});
        gc.lineTo(x0, y1);
        break;
    case 2:  // square right side
        gc.moveTo(x1, y0);
        gc.lineTo(x0 + R, y0);
        corner(gc, {x0 + R, y0}, {x0, y0}, {x0, y0 + R});
        gc.lineTo(x0, y1 - R);
        corner(gc, {x0, y1 - R}, {x0, y1}, {x0 + R, y1});
        gc.lineTo(x1, y1);
        break;
    case 3:  // square top
        gc.moveTo(x0, y0);
        gc.lineTo(x0, y1 - R);
        corner(gc, {x0, y1 - R}, {x0, y1}, {x0 + R, y1});
        gc.lineTo(x1 - R, y1);
        corner(gc, {x1 - R, y1}, {x1, y1}, {x1, y1 - R});
        gc.lineTo(x1, y0);
        break;
    case 4:  // square bottom
        gc.moveTo(x0, y1);
        gc.lineTo(x0, y0 + R);
        corner(gc, {x0, y0 + R}, {x0, y0}, {x0 + R, y0});
        gc.lineTo(x1 - R, y0);
        corner(gc, {x1 - R, y0}, {x1, y0}, {x1, y0 + R});
        gc.lineTo(x1, y1);
        break;
    default:
        return false;
    }
    gc.closePath();
    return true;
}

}  // namespace

void CInfoLabel::setRect(const CRectF& area, int plateAlignment) {
    rect = area;
    centre = area.x + area.width / 2;
    alignment = plateAlignment;
}

float CInfoLabel::plateWidth(CGraphContext& gc, float height) const {
    const float margin = 0.05f * rect.width;
    float size = 0.8f * height;
    float textWidth;
    if (size > kMinimumFontSize) {
        textWidth = fit_font_size_to_width(gc, text, size, 0.9f * rect.width, kMinimumFontSize);
    } else {
        // Too low to fit: the text keeps the size the height gives.
        gc.setFontSize("Tahoma", size);
        textWidth = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    }
    return textWidth + 2 * margin;
}

CRectF CInfoLabel::measure(CGraphContext& gc) const {
    CRectF out = rect;
    out.width = plateWidth(gc, rect.height);
    out.x = centre - out.width / 2;
    return out;
}

void CInfoLabel::draw(CGraphContext& gc, CRectF& area) const {
    const float margin = 0.05f * rect.width;
    area.width = plateWidth(gc, area.height);
    area.x = centre - area.width / 2;

    ColorF fill;
    adjust_color_brightness(fill, {1.0f, 1.0f, 1.0f, 0.6f});
    gc.setFillColor(fill.r, fill.g, fill.b, fill.a);
    gc.beginPath();
    if (addPlate(gc, area, alignment)) gc.drawCurrentPath(kDrawFill);

    gc.setFillColor(0.0f, 0.0f, 0.0f, 0.8f);
    gc.setTextPosition(area.x + margin, area.y + 0.75f * area.height);
    show_text(gc, text);
}

}  // namespace zozodi
