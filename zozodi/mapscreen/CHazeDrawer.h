#pragma once
// "zozodi.background.drawer.haze": the background of screens that open over
// the map. It paints another drawer (in practice the map drawer) and covers
// it with the scheme's translucent haze, so that a menu stands out over a
// faded map; with no map open it paints the scheme's no-map backdrop
// instead of the haze.
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/GenericDrawers.h"

namespace zozodi {

class CHazeDrawer : public CFillControlDrawer {
    ZOZODI_CLASS(CHazeDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

    // The drawer painted underneath; empty paints no background.
    void setBackground(const CRefPtr<CDrawer>& background) { m_Background = background; }
    const CRefPtr<CDrawer>& background() const { return m_Background; }
    // Cleared: only the background is drawn.
    void setHaze(bool on) { m_bHaze = on; }
    bool haze() const { return m_bHaze; }

private:
    CRefPtr<CDrawer> m_Background;
    bool m_bHaze = true;
};

}  // namespace zozodi
