#pragma once
// The track list's model: four tracks a page over the recorder's list, the
// page start as a counted reference to the track of the top row, the
// selected row, and the drawing of a page (colour swatch, name, length,
// duration, a red frame round the recording track). Used on "MainThread".
#include <cstdint>

#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CPagedList.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CTrackPagedList : public CListLayout {
public:
    static constexpr int32_t kRowsPerPage = 4;

    CTrackPagedList();
    ~CTrackPagedList();
    CTrackPagedList(const CTrackPagedList&) = delete;
    CTrackPagedList& operator=(const CTrackPagedList&) = delete;

    void setPageStart(const CRefPtr<CTrack>& track) { m_Pages.setPageStart(track); }
    const CRefPtr<CTrack>& pageStart() const { return m_Pages.pageStart(); }
    void setSelectedRow(int32_t row) { m_Selected = row; }
    int32_t selectedRow() const { return m_Selected; }

    // (point y - top) / row height, truncated toward zero; the caller checks
    // that the point lies in the list.
    int32_t rowAt(CPointF point) const;
    // The track of a row of the page; the page start for a row at or
    // beyond the page's end; null past the list's end.
    CRefPtr<CTrack> nodeAtRow(int32_t row) const;
    // By whole pages only.
    void nextPage() { m_Pages.nextPage(); }
    void prevPage() { m_Pages.prevPage(); }

    void drawTracks(CGraphContext& gc) const;
    void drawTrackRow(const CRectF& row, const CTrack& track, CGraphContext& gc) const;

    // The texts of a row.
    static CString lengthText(double metres, const CString& km, const CString& m);
    static CString durationText(int64_t seconds);

private:
    CPagedList<CTrack> m_Pages;
    int32_t m_Selected = -1;
    TextId m_Km = nullptr;
    TextId m_Metres = nullptr;
};

}  // namespace zozodi
