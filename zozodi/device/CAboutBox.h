#pragma once
// The About box the program draws in its own window (never a system
// message box, which would block the main loop): a screen over the current
// one with the program's title and version and an OK button. The shell opens it with
// Ctrl+A and closes it on a tap or Enter (AppShell); the application adds
// its root with the others.
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrame.h"

namespace zozodi {

// "zozodi.drawer.about"
class CAboutDrawer : public CDrawer {
    ZOZODI_CLASS(CAboutDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Where the box and its OK button lie on a screen of `rect`.
    static CRectF boxRect(const CRectF& rect);
    static CRectF okRect(const CRectF& rect);
};

// "zozodi.frame.root.about"
class CAboutRoot : public CRootFrame {
    ZOZODI_CLASS(CAboutRoot)
public:
    CAboutRoot();
};

}  // namespace zozodi
