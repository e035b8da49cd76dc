#pragma once
// CDrawer ("zozodi.drawer"): paints one rectangle of a screen through the
// graph context. Frames and frame states carry drawers; a frame paints its
// own drawer first, then its state's drawer over it.
#include <cstdint>

#include "zozodi/framework/CObject.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CDrawer : public virtual CObject {
    ZOZODI_CLASS(CDrawer)
public:
    // `rect` is in millimetres of the screen.
    virtual void draw(const CRectF& rect, CGraphContext& gc) = 0;
    // Told before a draw when the context's target word differs from the one
    // this drawer saw last, so that a drawer caching per-target data can
    // drop it.
    virtual void contextChanged(uint32_t previousWord, uint32_t newWord, CGraphContext& gc);

    // Calls contextChanged when the target changed and remembers the new word.
    void checkTarget(CGraphContext& gc);
    uint32_t lastTargetWord() const { return m_TargetWord; }

private:
    uint32_t m_TargetWord = 0;
};

}  // namespace zozodi
