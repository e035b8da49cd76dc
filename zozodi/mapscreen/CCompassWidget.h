#pragma once
// A small round compass over the map: a needle shows where north lies on
// the screen and a triangle on the rim the direction of travel. It draws
// into a cached transparent layer, rendered again only when the heading,
// the map orientation mode, the colour scheme or the pressed look changed;
// otherwise a paint only blends the layer.
//
// Created, changed and painted on the thread that paints the screen; the
// colour callback only raises the atomic dirty flag. It leaves the colour
// chain when it is destroyed.
#include <atomic>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace zozodi {

class CCompassWidget : public ColorSettingsListener {
public:
    explicit CCompassWidget(IWidgetValueSource& values = program_widget_values());
    ~CCompassWidget() override;
    CCompassWidget(const CCompassWidget&) = delete;
    CCompassWidget& operator=(const CCompassWidget&) = delete;

    // Where the compass is blended. The layer is made at the size the first
    // paint finds; later rectangles only move it.
    void setRect(const CRectF& rect) { m_Rect = rect; }
    // A rotation the owner imposes on the map (radians), or none. The
    // compass is not rendered again for it until something else changes.
    void setFixedAngle(float angle, bool enable) { m_FixedAngle = enable ? angle : kNoFixedAngle; }
    // The pressed look: a thick ring in the selected colour.
    void setSelected(bool selected);
    void invalidate() { m_bDirty.store(true, std::memory_order_relaxed); }
    // Draws nothing when the rectangle lies outside the context's clip or
    // the context makes no layers.
    void paint(CGraphContext& gc);

    const CRectF& rect() const { return m_Rect; }
    bool isDirty() const { return m_bDirty.load(std::memory_order_relaxed); }
    CRefPtr<CGraphLayer> layer() const { return m_Layer; }

    static constexpr float kNoFixedAngle = -1.0f;

private:
    void colorsChanged() override { invalidate(); }
    void render();

    IWidgetValueSource* m_pValues;
    CRectF m_Rect;
    CRefPtr<CGraphLayer> m_Layer;
    CPointF m_LayerSize;
    float m_Heading = 0;  // radians, at the last render
    float m_FixedAngle = kNoFixedAngle;
    int m_Orientation = 1;  // the map settings' mode at the last render
    bool m_bSelected = false;
    std::atomic<bool> m_bDirty{false};
};

}  // namespace zozodi
