#pragma once
// The current speed in whole km/h (truncated), with the unit under it. The
// number is drawn again only when the whole km/h change or the widget is
// dirty.
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/mapscreen/CInfoWidget.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace zozodi {

class CSpeedWidget : public CInfoWidget {
public:
    explicit CSpeedWidget(IWidgetValueSource& values = program_widget_values());
    ~CSpeedWidget() override;

    // The speed last drawn, km/h; -1 before the first.
    int shownSpeed() const { return m_LastSpeed; }

protected:
    void drawContent() override;
    void decorate(CRefPtr<CGraphContext> layerGc) override;

private:
    IWidgetValueSource* m_pValues;
    TextId m_UnitText = nullptr;  // "T_ID_KMH"
    int m_LastSpeed = -1;
};

}  // namespace zozodi
