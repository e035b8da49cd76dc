#pragma once
// The push button of the screens: a framed rounded rectangle with a label
// and, optionally, an icon or an icon text (a text in the icon's place);
// style 2 puts the icon in a square at the left with the label beside it,
// other styles put it above the label. Colours and widths come from the
// theme unless the owner overrides them per pressed state. A disabled
// button is drawn grey; an active one has its fill's green raised to 0.8.
#include <cstdint>
#include <utility>

#include "zozodi/base/CString.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CButton {
public:
    enum Style : int32_t { iconLeft = 2 };
    // Called twice per draw: first without a context to learn the extent of
    // what it paints (into `extent`), then with the context and that extent
    // to paint it.
    using ContentPainter = void (*)(CRectF& extent, CGraphContext* gc, CButton& button);

    CButton(const CString& label, CRefPtr<CGraphImage> icon);

    // Sets the font sizes from the height (0.39 of it for style 2, else 0.25).
    void layout(const CRectF& rect, int32_t style, bool flat);
    // A different label also takes the layout's font size.
    void setText(const CString& text, bool redraw);
    // A change asks for a repaint when pressing, or with `force`.
    void setPressed(bool on, bool force);
    // Its rectangle grown by the thick theme line width.
    void redraw() const;
    void draw(CGraphContext& gc);

    const CRectF& getRect() const { return m_Rect; }
    const CString& label() const { return m_Label; }
    bool isPressed() const { return m_Pressed; }
    float labelFontSize() const { return m_LabelFontSize; }
    void setIconText(const CString& text) { m_IconText = text; }
    const CString& iconText() const { return m_IconText; }
    float iconFontSize() const { return m_IconFontSize; }
    void setEnabled(bool on) { m_Enabled = on; }
    bool isEnabled() const { return m_Enabled; }
    void setActive(bool on) { m_Active = on; }
    bool isActive() const { return m_Active; }
    void setIcon(CRefPtr<CGraphImage> icon) { m_Icon = std::move(icon); }
    void setContentPainter(ContentPainter painter) { m_Painter = painter; }

    // Overrides per pressed state; a colour with negative alpha or a
    // negative size means "the theme's".
    void setFillColor(bool pressed, const ColorF& c) { (pressed ? m_FillPressed : m_FillNormal) = c; }
    void setTextColor(bool pressed, const ColorF& c) { (pressed ? m_TextPressed : m_TextNormal) = c; }
    void setFrameColor(bool pressed, const ColorF& c) { (pressed ? m_FramePressed : m_FrameNormal) = c; }
    void setLineWidth(bool pressed, float w) { (pressed ? m_LineWidthPressed : m_LineWidthNormal) = w; }
    void setLabelFontSize(bool pressed, float s) { (pressed ? m_FontSizePressed : m_FontSizeNormal) = s; }

    ColorF fillColor(bool pressed) const;
    ColorF textColor(bool pressed) const;
    ColorF frameColor(bool pressed) const;
    float lineWidth(bool pressed) const;

private:
    float fontSizeFor(float height) const;

    CRectF m_Rect;
    float m_LabelFontSize = 0;
    CString m_Label;
    float m_IconFontSize = 0;
    CString m_IconText;
    bool m_Pressed = false;
    bool m_Enabled = true;
    bool m_Active = false;
    CRefPtr<CGraphImage> m_Icon;
    bool m_Flat = false;
    int32_t m_Style = iconLeft;
    ContentPainter m_Painter = nullptr;
    ColorF m_FillNormal{0, 0, 0, -1}, m_FillPressed{0, 0, 0, -1};
    ColorF m_TextNormal{0, 0, 0, -1}, m_TextPressed{0, 0, 0, -1};
    ColorF m_FrameNormal{0, 0, 0, -1}, m_FramePressed{0, 0, 0, -1};
    float m_LineWidthNormal = -1, m_FontSizeNormal = -1;
    float m_LineWidthPressed = -1, m_FontSizePressed = -1;
};

}  // namespace zozodi
