#pragma once
// One bookmark: a named position held in the store's list. Counted; the
// screens hold bookmarks by CRefPtr and walk the list with next() / prev()
// (ref_list_next / ref_list_prev), which read the links under a lock, so a
// list the store changes on another thread is never seen half-linked. Only
// the store (CBookmarks) changes a bookmark.
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CBookmarks;

class CBookmark : public virtual CObjectBase {
public:
    CBookmark() = default;
    CBookmark(const CBookmark&) = delete;
    CBookmark& operator=(const CBookmark&) = delete;

    // The row id in "bmmain"; 0 until the bookmark is first stored.
    int64_t id() const;
    // Degrees, held as 32-bit floats as the table's rows are read.
    float lat() const { return m_Lat; }
    float lon() const { return m_Lon; }
    CString name() const;
    // Set by add and rename, cleared once the row is in the file.
    bool modified() const;

    // The neighbours in the list; null at the ends and once removed.
    CRefPtr<CBookmark> next() const;
    CRefPtr<CBookmark> prev() const;

private:
    friend class CBookmarks;

    int64_t m_Id = 0;
    CRefPtr<CBookmark> m_Next;
    CRefPtr<CBookmark> m_Prev;
    float m_Lat = 0;
    float m_Lon = 0;
    CString m_Name;
    bool m_Modified = false;
};

// The bookmark after / before `bookmark` in its list; null after the last,
// before the first, and for a null bookmark.
CRefPtr<CBookmark> ref_list_next(const CRefPtr<CBookmark>& bookmark);
CRefPtr<CBookmark> ref_list_prev(const CRefPtr<CBookmark>& bookmark);

}  // namespace zozodi
