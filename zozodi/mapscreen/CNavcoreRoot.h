#pragma once
// "zozodi.root.navcore": the map screen's root, where the application goes
// once a map is open. Until the map screen is drawn, this root stands in
// for it and shows the name of the open map on a plain text screen.
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CLoaderFSM.h"

namespace zozodi {

class CNavcoreRoot : public CRootFrame {
    ZOZODI_CLASS(CNavcoreRoot)
public:
    CNavcoreRoot();
};

// The name of the open map (its file name when the map has none), read
// again only when another map is open; empty while none is.
class CNavcoreStandInDrawer : public CSplashDrawer {
    ZOZODI_CLASS(CNavcoreStandInDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;

private:
    CString m_Path;
};

}  // namespace zozodi
