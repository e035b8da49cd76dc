#pragma once
// "zozodi.drawer.bookmark.list": the bookmark list page (ListScreenDrawer)
// with a page of bookmark names.
#include "zozodi/bookmarks/CBookmarkPagedList.h"
#include "zozodi/bookmarks/ListScreenDrawer.h"

namespace zozodi {

class CBookmarkListDrawer : public ListScreenDrawer {
    ZOZODI_CLASS(CBookmarkListDrawer)
public:
    CBookmarkListDrawer() : ListScreenDrawer(false) {}
    CListLayout& listLayout() override { return m_List; }
    void drawList(CGraphContext& gc) override { m_List.drawBookmarks(gc); }
    CBookmarkPagedList& model() { return m_List; }

private:
    CBookmarkPagedList m_List;
};

}  // namespace zozodi
