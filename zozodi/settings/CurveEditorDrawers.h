#pragma once
// What the curve editor paints. The main drawer (the editor frame's own)
// paints a fixed 5 mm grid and the axis values, each kept in a layer of
// its own, then the curve and its knots; the selected-point drawer paints
// the selected knot, its handles and its values on top.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/graphics/CGraphLayer.h"
#include "zozodi/settings/CBezierSplineView.h"

namespace zozodi {

// The distance between two axis values for a window of `span` curve units:
// tens, about a seventh of the span; under 66.7 units, whole units, at
// least 1, so that a narrow window still gets a few values.
int32_t curve_label_step(float span);

// "zozodi.drawer.bsdmain"
class CBSDMainDrawer : public CDrawer {
    ZOZODI_CLASS(CBSDMainDrawer)
public:
    ~CBSDMainDrawer() override;
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void contextChanged(uint32_t previousWord, uint32_t newWord, CGraphContext& gc) override;

    void setView(CBezierSplineView* view) { m_View = view; }
    void setMargins(float x, float y) {
        m_MarginX = x;
        m_MarginY = y;
    }
    CBezierSplineView* view() const { return m_View; }
    // How often the labels were drawn (once per window).
    int labelPaints() const { return m_LabelPaints; }

private:
    // Into the layer (at 0, 0) or straight onto the screen when the context
    // makes no layers.
    void drawGrid(CGraphContext& gc, float x, float y, float w, float h) const;
    void drawLabels(CGraphContext& gc, float x, float y, float w, float h);
    void dropLayers();

    CRefPtr<CGraphLayer> m_Grid;
    CRefPtr<CGraphLayer> m_Labels;
    CBezierSplineView* m_View = nullptr;
    float m_MarginX = 0.0f;
    float m_MarginY = 0.0f;
    float m_LabelledSpanX = 0.0f;
    float m_LabelledSpanY = 0.0f;
    // The inner size the layers were made for.
    float m_LayerW = 0.0f;
    float m_LayerH = 0.0f;
    int m_LabelPaints = 0;
};

// "zozodi.drawer.bsdselectedpoint"
class CBSDSelectedPointDrawer : public CDrawer {
    ZOZODI_CLASS(CBSDSelectedPointDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;
    void contextChanged(uint32_t previousWord, uint32_t newWord, CGraphContext& gc) override;

    void setView(CBezierSplineView* view) { m_View = view; }
    void setMargins(float x, float y) {
        m_MarginX = x;
        m_MarginY = y;
    }
    CBezierSplineView* view() const { return m_View; }
    float minimumDistance() const { return m_MinimumDistance; }

private:
    void drawHandle(CGraphContext& gc, CPointF knot, CPointF handle, bool highlighted) const;

    CBezierSplineView* m_View = nullptr;
    float m_MarginX = 0.0f;
    float m_MarginY = 0.0f;
    float m_MinimumDistance = CBezierSplineView::kMinimumDistance;
};

}  // namespace zozodi
