#pragma once
// The common frame of the address-search pages, in fractions of the page:
// a title strip over the top 0.09 of the height, a bar of four cells over
// the last 0.12, a header under the title strip, the list (or grid) from
// 0.24 to 0.88 of the height, and square page buttons of side 0.14 of the
// width at the right edge of the content, with a margin of 0.01 of the
// height.
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

struct AddrSrchPageLayout {
    float margin = 0;
    CRectF title;
    CRectF bar;
    CRectF header;
    CRectF list;
    CRectF scrollUp;
    CRectF scrollDown;
};

AddrSrchPageLayout addrsrch_page_layout(const CRectF& page);
// The middle third of the page: where the busy indicator turns.
CRectF addrsrch_busy_rect(const CRectF& page);

}  // namespace zozodi
