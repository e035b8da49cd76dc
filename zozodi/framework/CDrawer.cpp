/*
 * Registers the abstract drawer class and gives drawers a default contextChanged that does
 * nothing, plus the check that calls it once per target change.
 */
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CDrawer, CObject, "zozodi.drawer")

void CDrawer::contextChanged(uint32_t, uint32_t, CGraphContext&) {}

void CDrawer::checkTarget(CGraphContext& gc) {
    const uint32_t word = gc.getTargetWord();
    if (word == m_TargetWord) return;
    const uint32_t previous = m_TargetWord;
    contextChanged(previous, word, gc);
    m_TargetWord = word;
}

}  // namespace zozodi
