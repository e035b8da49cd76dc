#pragma once
// The base of the small information panels over the map and the trip
// computer. A widget owns a rectangle, a docking alignment that shapes its
// background, three colours of the active colour scheme and two cached
// transparent layers: the background (shape, frame, static decorations),
// rendered only when dirty, and the content (the changing value), which
// the subclass redraws in drawContent. A paint blends both layers and lets
// the subclass draw an overlay on the target.
//
// Alignments: 0 free-standing (all corners rounded), 1 docked at the left
// screen edge, 2 at the right, 3 at the top, 4 at the bottom, 5 in the
// top-left corner. The side on the screen edge is never stroked. Any other
// value draws no background.
//
// Layers and paths are made once, at the size the rectangle has at the
// first paint that reaches them; later setRect calls only move where they
// are blended.
//
// A widget listens to language changes (its unit texts) and colour changes
// and leaves both chains when it is destroyed. It is created, changed and
// painted on the thread that paints the screen; the change callbacks only
// raise the dirty flag, which is atomic because colour changes may be told
// from another thread.
#include <atomic>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CInfoWidget : public CStrResListener, public ColorSettingsListener {
public:
    enum Alignment {
        kFree = 0,
        kDockLeft = 1,
        kDockRight = 2,
        kDockTop = 3,
        kDockBottom = 4,
        kDockTopLeft = 5,
    };
    // The scheme stamp of a widget whose colours were set by its owner.
    static constexpr int kFixedColors = -1;

    CInfoWidget();
    ~CInfoWidget() override;
    CInfoWidget(const CInfoWidget&) = delete;
    CInfoWidget& operator=(const CInfoWidget&) = delete;

    // Raises the dirty flag: the background is rendered again at the next
    // paint and the subclass redraws its value.
    virtual void invalidate();
    // Stores the rectangle and the alignment; nothing is rebuilt.
    void setRect(const CRectF& rect, int alignment);
    // A colour equal to the current one (exactly) changes nothing; another
    // one is kept from then on, whatever the colour scheme.
    void setBackgroundColor(const ColorF& color);
    void setFrameColor(const ColorF& color);
    void setTextColor(const ColorF& color);
    // Draws nothing, and keeps the dirty flag, when the rectangle lies
    // outside the context's clip or the context makes no layers.
    void paint(CGraphContext& gc);

    const CRectF& rect() const { return m_WidgetRect; }
    int alignment() const { return m_Alignment; }
    const ColorF& fillColor() const { return m_FillColor; }
    const ColorF& frameColor() const { return m_FrameColor; }
    const ColorF& textColor() const { return m_TextColor; }
    int schemeStamp() const { return m_SchemeStamp; }
    bool isDirty() const { return m_bDirty.load(std::memory_order_relaxed); }
    CRefPtr<CGraphLayer> backgroundLayer() const { return m_BackgroundLayer; }
    CRefPtr<CGraphLayer> contentLayer() const { return m_ContentLayer; }

    // The background's fill path and frame path of a widget of size w x h
    // docked by `alignment`, with frame line width `lineWidth`, made with the
    // context's createPath. Another alignment gives an empty fill path and
    // no frame path. For alignments 0 to 4 both are the same path.
    struct Shape {
        CRefPtr<CGraphPath> fill;
        CRefPtr<CGraphPath> frame;
    };
    static Shape buildShape(CGraphContext& gc, float w, float h, int alignment, float lineWidth);

protected:
    // Redraws the content layer (contentLayer()); isDirty() tells that the
    // value must be drawn again even when it did not change.
    virtual void drawContent() = 0;
    // Draws on the target after both layers.
    virtual void drawOverlay(CGraphContext& gc);
    // Draws static extras into the background layer after the shape.
    virtual void decorate(CRefPtr<CGraphContext> layerGc);
    // The colour listener's operation: raises the dirty flag.
    virtual void onColorsChanged();

private:
    void languageChanged() final { invalidate(); }
    void colorsChanged() final { onColorsChanged(); }
    void setColor(ColorF& field, const ColorF& color);
    void reloadColors();
    void renderBackground();

    CRectF m_WidgetRect;
    ColorF m_FillColor;
    ColorF m_FrameColor;
    ColorF m_TextColor;
    CRefPtr<CGraphLayer> m_ContentLayer;
    int m_Alignment = kDockLeft;
    int m_SchemeStamp = 0;
    std::atomic<bool> m_bDirty{false};
    CRefPtr<CGraphLayer> m_BackgroundLayer;
    CRefPtr<CGraphPath> m_FillPath;
    CRefPtr<CGraphPath> m_FramePath;
};

}  // namespace zozodi
