#pragma once
// "zozodi.drawer.clockpanel": the clock in the map screen's top-right
// corner, a rounded face with a corner mark and the local time as hours
// and minutes. The face is rendered into a layer of its own at the first
// paint, at every tick of its machine and at press and release; a paint
// only blends the layer.
#include <functional>

#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

// Where the clock reads the local time; the default reads the system's.
using LocalTimeSource = std::function<CDateTime()>;
CDateTime system_local_time();

class CClockPanelDrawer : public CDrawer {
    ZOZODI_CLASS(CClockPanelDrawer)
public:
    CClockPanelDrawer() = default;
    explicit CClockPanelDrawer(const CRectF& rect, LocalTimeSource time = system_local_time);

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Renders the face into its layer; nothing before the first paint.
    void renderFace(bool pressed);

    const CRectF& rect() const { return m_Rect; }
    bool hasFace() const { return bool(m_FaceLayer); }
    // "9:05", "23:59": 24 hours, the hour without a leading zero.
    static CString timeText(const CDateTime& time);

private:
    CRectF m_Rect;
    CRefPtr<CGraphPath> m_FacePath;
    CRefPtr<CGraphLayer> m_FaceLayer;
    LocalTimeSource m_Time = system_local_time;
};

}  // namespace zozodi
