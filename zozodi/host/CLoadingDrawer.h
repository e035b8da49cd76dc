#pragma once
// "zozodi.loading.drawer": the loading screen shown while a map opens.
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

class CLoadingDrawer : public CDrawer {
    ZOZODI_CLASS(CLoadingDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;
};

}  // namespace zozodi
