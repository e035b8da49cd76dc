/*
 * Reads each bookmark field the store changes under the bookmark field lock and returns a copy, so
 * the lock is released before the caller uses it; lat and lon are read without it.
 */
#include "zozodi/bookmarks/CBookmark.h"

#include "zozodi/bookmarks/BookmarkFieldLock.h"

namespace zozodi {

int64_t CBookmark::id() const {
    BookmarkFieldGuard guard;
    return m_Id;
}

CString CBookmark::name() const {
    BookmarkFieldGuard guard;
    return m_Name;
}

bool CBookmark::modified() const {
    BookmarkFieldGuard guard;
    return m_Modified;
}

CRefPtr<CBookmark> CBookmark::next() const {
    BookmarkFieldGuard guard;
    return m_Next;
}

CRefPtr<CBookmark> CBookmark::prev() const {
    BookmarkFieldGuard guard;
    return m_Prev;
}

CRefPtr<CBookmark> ref_list_next(const CRefPtr<CBookmark>& bookmark) {
    // A null bookmark gives null rather than being dereferenced.
    return bookmark ? bookmark->next() : CRefPtr<CBookmark>();
}

CRefPtr<CBookmark> ref_list_prev(const CRefPtr<CBookmark>& bookmark) {
    return bookmark ? bookmark->prev() : CRefPtr<CBookmark>();
}

}  // namespace zozodi
