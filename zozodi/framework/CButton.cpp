/*
 * Lays out and paints a button, its frame, an optional icon, icon text or custom painter, and its
 * label. Colours, line widths and font sizes come from the theme unless the button carries its own
 * values for the pressed or normal state. layout() sets the rectangle and style that draw() and
 * the font sizing depend on, so it must run before the first draw. The label is fitted to the
 * width left by the icon and moved right of the icon's picture when it would overlap it.
 */
#include "zozodi/framework/CButton.h"

#include <algorithm>

#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/Theme.h"

namespace zozodi {
namespace {

constexpr float kMmPerInch = 25.4f;

// An override counts only when its alpha is 0 or more, so a negative alpha means unset and the
// theme colour is used.
ColorF pick(bool pressed, const ColorF& pressedOverride, const ColorF& normalOverride, ColorF theme) {
    if (pressed && pressedOverride.a >= 0) return pressedOverride;
    if (!pressed && normalOverride.a >= 0) return normalOverride;
    return theme;
}

}  // namespace

CButton::CButton(const CString& label, CRefPtr<CGraphImage> icon) : m_Label(label), m_Icon(std::move(icon)) {}

float CButton::fontSizeFor(float height) const {
    // Icon-left buttons use 39% of the height for text and others 25%: a 10 mm button with a scale
    // of 1 gives 3.9 or 2.5.
    return height * (m_Style == iconLeft ? 0.39f : 0.25f) * screen_text_scale();
}

void CButton::layout(const CRectF& rect, int32_t style, bool flat) {
    m_Rect = rect;
    m_Style = style;
    m_Flat = flat;
    m_LabelFontSize = m_IconFontSize = fontSizeFor(rect.height);
}

void CButton::setText(const CString& text, bool redrawNow) {
    // Setting the same text does nothing, not even a font size reset.
    if (text.view() == m_Label.view()) return;
    m_Label = text;
    m_LabelFontSize = fontSizeFor(m_Rect.height);
    if (redrawNow) redraw();
}

void CButton::setPressed(bool on, bool force) {
    if (on == m_Pressed) return;
    m_Pressed = on;
    // A release without force changes the state but asks for no repaint.
    if (on || force) redraw();
}

void CButton::redraw() const { request_button_redraw(m_Rect); }

ColorF CButton::fillColor(bool p) const { return pick(p, m_FillPressed, m_FillNormal, theme_fill_color(p)); }
ColorF CButton::textColor(bool p) const { return pick(p, m_TextPressed, m_TextNormal, theme_text_color(p)); }
ColorF CButton::frameColor(bool p) const { return pick(p, m_FramePressed, m_FrameNormal, theme_frame_color(p)); }

float CButton::lineWidth(bool p) const {
    if (p && m_LineWidthPressed >= 0) return m_LineWidthPressed;
    if (!p && m_LineWidthNormal >= 0) return m_LineWidthNormal;
    return theme_line_width(p);
}

void CButton::draw(CGraphContext& gc) {
    // Skipped when the clip does not touch the button.
    if (!CRectF::intersects(gc.getClipRect(), m_Rect)) return;
    const bool p = m_Pressed;
    const float x = m_Rect.x, y = m_Rect.y, width = m_Rect.width, height = m_Rect.height;
    float avail = width;
    gc.setAntialias(true);

    if (!m_Flat) {
        const float w = lineWidth(p);
        CRectF frame = m_Rect;
        // The frame is shrunk by the line width, so the stroke stays inside the rectangle.
        CRectF::inflate(frame, -w, -w);
        if (m_Enabled) {
            gc.setLineWidth(w);
            setStroke(gc, frameColor(p));
            ColorF fill = fillColor(p);
            // An active, enabled button keeps its fill colour but has its green channel set to
            // 0.8.
            if (m_Active) fill.g = 0.8f;
            setFill(gc, fill);
        } else {
            gc.setLineWidth(lineWidth(false));
            gc.setStrokeColor(0.6f, 0.6f, 0.6f, 1.0f);
            gc.setFillColor(0.5f, m_Active ? 0.8f : 0.5f, 0.5f, 0.5f);
        }
        gc.beginPath();
        gc.addRoundedRect(frame, 0.1f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
    } else if (m_Enabled && p) {
        gc.setLineWidth(lineWidth(p));
        setStroke(gc, frameColor(p));
        gc.beginPath();
        gc.addRoundedRect(m_Rect, 0.1f, 0.3f);
        gc.drawCurrentPath(kDrawStroke);
    }

    CRectF extent;
    bool painted = false;
    if (m_Painter) {
        m_Painter(extent, nullptr, *this);
        // The painter is called first without a context and then with gc; the extent it leaves
        // sets the label's box and, for icon-left, takes its width from the label's room.
        m_Painter(extent, &gc, *this);
        painted = true;
        if (m_Style == iconLeft) avail -= extent.width;
    }

    if (m_Enabled) {
        ColorF text = textColor(p);
        if (m_Flat && !p && m_Active) text = {0.6f, text.g, 0.6f, text.a};
        setFill(gc, text);
    } else {
        gc.setFillColor(0.6f, 0.6f, 0.6f, 1.0f);
    }

    CRectF box = painted ? extent : CRectF{x, y, width, 0};
    // Where the picture of an icon at the left ends; the label starts after it.
    float iconEnd = x;
    if (m_Icon || !m_IconText.empty()) {
        box = m_Rect;
        if (m_Style == iconLeft) {
            // The square at the left is the button's height, but never more
            // than half of its width: in a button taller than wide a square
            // of the full height would centre the icon past the middle, on
            // the label's place.
            box.width = std::min(height, width * 0.5f);
            if (m_Icon && m_Icon->getWidth() > 0 && m_Icon->getHeight() > 0) {
                avail -= box.width * 0.5f;
                const float dpi = gc.getDpiX();
                // The icon is centred in the square, so its picture ends halfway past the square's
                // centre: a 48-pixel icon at 192 dpi is 6.35 mm wide, and in a 10 mm square it
                // ends 8.175 mm from x.
                if (dpi > 0) iconEnd = box.x + (box.width + float(m_Icon->getWidth()) / dpi * kMmPerInch) * 0.5f;
            }
        } else {
            box.y = y + height * 0.05f;
            box.height = height * 0.6f;
        }
        if (m_Icon) {
            gc.drawImageCentered(m_Icon, box);
        } else {
            float size = m_IconFontSize;
            const float w2 = fit_font_size_to_width(gc, m_IconText, size, box.width * 0.8f, 1.0f);
            gc.setTextPosition(x + (box.width - w2) * 0.5f, box.y + box.height * 0.62f);
            show_text(gc, m_IconText);
        }
    }

    const float override = p ? m_FontSizePressed : m_FontSizeNormal;
    if (override > 0) m_LabelFontSize = override;
    float labelWidth = fit_font_size_to_width(gc, m_Label, m_LabelFontSize, avail * 0.9f, 1.0f);
    const float d = (avail - labelWidth) * 0.5f;
    const float q = width - avail;
    // When the centring margin is wider than the room taken at the left, the label shifts left by
    // half of that room: width 40, avail 35 and a label 20 wide put the label 10 from x, not 12.5.
    if (q != 0 && d > q) avail = width - q * 0.5f;
    float labelX = x + width - avail + d;
    // A label that would reach into the icon's picture gets the room right
    // of it instead, fitted and centred there.
    const float labelStart = iconEnd + height * 0.05f;
    const float room = x + width - lineWidth(p) - labelStart;
    if (iconEnd > x && labelX < labelStart && room > 0) {
        labelWidth = fit_font_size_to_width(gc, m_Label, m_LabelFontSize, room * 0.9f, 1.0f);
        labelX = labelStart + (room - labelWidth) * 0.5f;
    }
    // Without an icon the box height is 0 and the baseline sits at 62% of the height; with an icon
    // above, at 84.8%.
    const float ty = m_Style == iconLeft ? y + height * 0.62f : y + height - (height - box.height) * 0.38f;
    gc.setTextPosition(labelX, ty);
    show_text(gc, m_Label);
}

}  // namespace zozodi
