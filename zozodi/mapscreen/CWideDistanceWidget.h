#pragma once
// The distance widget of wide places: the icon in a square at the left and
// the distance beside it. A widget not wider than 1.2 times its height
// shows only the icon, over its whole rectangle, and keeps the distance for
// when it is wide again.
#include "zozodi/mapscreen/CDistanceWidget.h"

namespace zozodi {

class CWideDistanceWidget : public CDistanceWidget {
public:
    bool isWide() const { return 1.2f * rect().height < rect().width; }
    // Icons of ids not seen yet are drawn without their blue plate.
    void setNoIconBackground(bool on) { m_bNoIconBackground = on; }

protected:
    void drawContent() override;
    void drawOverlay(CGraphContext& gc) override;

private:
    bool m_bNoIconBackground = false;
};

}  // namespace zozodi
