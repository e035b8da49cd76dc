#pragma once
// The bookmark list's model: four bookmarks a page over the store's list,
// the page start as a counted reference to the bookmark of the top row,
// the selected row, and the drawing of a page (one name a row). Used on
// "MainThread".
#include <cstdint>

#include "zozodi/bookmarks/CBookmark.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CPagedList.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CBookmarkPagedList : public CListLayout {
public:
    static constexpr int32_t kRowsPerPage = 4;

    CBookmarkPagedList();

    void setPageStart(const CRefPtr<CBookmark>& bookmark) { m_Pages.setPageStart(bookmark); }
    const CRefPtr<CBookmark>& pageStart() const { return m_Pages.pageStart(); }
    void setSelectedRow(int32_t row) { m_Selected = row; }
    int32_t selectedRow() const { return m_Selected; }

    // (point y - top) / row height, truncated toward zero.
    int32_t rowAt(CPointF point) const;
    // The bookmark of a row of the page; the page start for a row at or
    // beyond the page's end; null past the list's end.
    CRefPtr<CBookmark> nodeAtRow(int32_t row) const;
    void nextPage() { m_Pages.nextPage(); }
    void prevPage() { m_Pages.prevPage(); }

    void drawBookmarks(CGraphContext& gc) const;

private:
    CPagedList<CBookmark> m_Pages;
    int32_t m_Selected = -1;
};

}  // namespace zozodi
