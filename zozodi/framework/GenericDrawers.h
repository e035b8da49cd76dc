#pragma once
// Ready-made drawers that screens attach to frames or frame states without
// writing their own: a colour fill, a rounded panel, a rounded panel or tab
// with a centred text, a drawer that draws nothing, and a two-line text
// screen.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.drawer.fillcontrol": fills its rectangle, without antialiasing.
class CFillControlDrawer : public CDrawer {
    ZOZODI_CLASS(CFillControlDrawer)
public:
    void setColor(float r, float g, float b, float a) { m_Color = {r, g, b, a}; }
    const ColorF& color() const { return m_Color; }
    void draw(const CRectF& rect, CGraphContext& gc) override;

private:
    ColorF m_Color{0, 0, 0, 1};
};

// "zozodi.drawer.roundedrect": a filled and framed rounded panel. The panel
// keeps the rectangle of its first draw; an owner that moves it sets the
// rectangle again (or resets it to an empty one).
class CRoundedRectDrawer : public CDrawer {
    ZOZODI_CLASS(CRoundedRectDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }
    // In the units of addRoundedRect.
    void setCorner(float radiusFraction, float controlFraction) {
        m_RadiusFraction = radiusFraction;
        m_ControlFraction = controlFraction;
    }
    void setLineWidth(float width) { m_LineWidth = width; }
    void setFillColor(const ColorF& color) { m_Fill = color; }
    void setFrameColor(const ColorF& color) { m_Frame = color; }
    float lineWidth() const { return m_LineWidth; }
    const ColorF& fillColor() const { return m_Fill; }
    const ColorF& frameColor() const { return m_Frame; }

protected:
    void applyPanelStyle(CGraphContext& gc) const;

private:
    CRectF m_Rect;
    float m_RadiusFraction = 0.05f;
    float m_ControlFraction = 0.03f;
    float m_LineWidth = 2.0f;
    ColorF m_Fill{0.6f, 0.6f, 0.6f, 0.6f};
    ColorF m_Frame{0.9f, 0.9f, 0.9f, 0.9f};
};

// "zozodi.drawer.roundedrect.withtext": a rounded panel or a tab with a
// rounded top-right corner, and a text id's text centred in it. The font
// size follows the height of the first rectangle drawn after each setText.
class CRoundedRectWithTextDrawer : public CRoundedRectDrawer {
    ZOZODI_CLASS(CRoundedRectWithTextDrawer)
public:
    enum Shape : int32_t { roundedRect = 0, tab = 7 };

    CRoundedRectWithTextDrawer();
    ~CRoundedRectWithTextDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // Takes the handle (made with make_text_id); null shows no text.
    void setText(TextId handle);
    TextId text() const { return m_Text; }
    void setTextColor(const ColorF& color) { m_TextColor = color; }
    const ColorF& textColor() const { return m_TextColor; }
    void setFontSizeFactor(float factor) { m_FontSizeFactor = factor; }
    void setShape(int32_t shape) { m_Shape = shape; }
    // 0 until the next draw derives it.
    float fontSize() const { return m_FontSize; }

private:
    void drawTab(const CRectF& rect, CGraphContext& gc) const;

    TextId m_Text = nullptr;
    ColorF m_TextColor{0, 0, 0, 1};
    float m_FontSize = 0;
    float m_FontSizeFactor = 0.5f;
    int32_t m_Shape = roundedRect;
};

// "zozodi.drawer.roundedrect.allpurposetest": draws nothing; a placeholder
// where a frame needs a drawer.
class CAllPurposeTestDrawer : public CDrawer {
    ZOZODI_CLASS(CAllPurposeTestDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

// "zozodi.drawer.textscreen": a caption at the vertical centre and, when
// set, a second line below it, both centred and shrunk to fit.
class CTextScreenDrawer : public CDrawer {
    ZOZODI_CLASS(CTextScreenDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    void setCaption(const CString& caption) { m_Caption = caption; }
    void setText(const CString& text) { m_Text = text; }
    const CString& caption() const { return m_Caption; }
    const CString& text() const { return m_Text; }

private:
    CString m_Caption;
    CString m_Text;
};

}  // namespace zozodi
