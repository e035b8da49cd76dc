#pragma once
// "zozodi.frame.state.bookmark.list": the first page of the bookmarks
// screen (ListScreenState over the bookmark store). A tap on a row posts
// the shared show-on-map event with the row's bookmark.
#include "zozodi/bookmarks/CBookmarkListDrawer.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/ListScreenState.h"

namespace zozodi {

class CBookmarkListState : public ListScreenState {
    ZOZODI_CLASS(CBookmarkListState)
public:
    // With its drawer.
    CBookmarkListState();
    // The store the page shows (the program's unless a test gives its own).
    void setStore(CBookmarks* store) { m_Store = store; }
    CBookmarks& store() const { return m_Store ? *m_Store : CBookmarks::instance(); }
    CBookmarkListDrawer* drawer() const { return queryAs<CBookmarkListDrawer>(getStateDrawer().get()); }

protected:
    const char* caption() const override { return "T_ID_BOOKMARKS"; }
    void showFirstPage() override;
    bool deleteItemOf(CEvent* event) override;
    void showItemAt(CPointF point) override;
    void pageBack() override;
    void pageOn() override;
    void setSelectedRow(int32_t row) override;
    int32_t rowAt(CPointF point) const override;

private:
    CBookmarks* m_Store = nullptr;
};

}  // namespace zozodi
