/*
 * Walks a folder search and keeps only the entries that pass the folder and extension filter.
 * open() turns the filter into upper-cased extensions, starts the search and moves to the first
 * passing entry. next() copies each passing entry's fields out of the search state, and the
 * accessors read that copy.
 */
#include "zozodi/base/CDirIterator.h"

#include <algorithm>

namespace zozodi {

CDirIterator::CDirIterator(const CString& folder, const CString& filter, bool filesOnly, int searchFlag) {
    open(folder, filter, filesOnly, searchFlag);
}

CDirIterator::~CDirIterator() { close(); }

void CDirIterator::close() {
    find_close(m_search);
    m_search = nullptr;
    m_valid = false;
}

bool CDirIterator::open(const CString& folder, const CString& filter, bool filesOnly, int searchFlag) {
    // Ends any earlier search first, so the same iterator can be reopened on another folder.
    close();
    m_filesOnly = filesOnly;
    m_searchFlag = searchFlag;
    m_folder = folder;
    m_folder.makeAbsolute();
    m_extensions.freeStorage();
    if (!filter.empty() && filter != "*") {
        CString upper(filter);
        upper.makeUpper();
        size_t start = 0;
        for (;;) {
            // "ndb|Txt" becomes "NDB|TXT": the bar at 3 gives "NDB", and with no further bar the
            // rest gives "TXT". Empty pieces, as in "ndb||txt", are dropped.
            size_t bar = upper.find(CString("|"), start);
            CString piece = bar == CString::npos ? upper.substr(start) : upper.substr(start, bar - start);
            if (!piece.empty()) m_extensions.pushBack(piece);
            if (bar == CString::npos) break;
            start = bar + 1;
        }
    }
    m_search = find_open(m_folder, searchFlag);
    return next();
}

bool CDirIterator::passes(const FindState& entry) const {
    // Folders are decided before the extension test, so the extension filter never hides a folder.
    if (entry.kind & find_kind_folder) return !m_filesOnly;
    if (m_extensions.empty()) return true;
    CString extension = CPath(entry.name).getExtension();
    extension.makeUpper();
    return std::find(m_extensions.begin(), m_extensions.end(), extension) != m_extensions.end();
}

bool CDirIterator::next() {
    m_valid = false;
    if (!m_search) return false;
    while (find_next(m_search)) {
        if (!passes(*m_search)) continue;
        m_entryPath = m_search->path;
        m_entryKind = m_search->kind;
        m_entrySize = m_search->size;
        std::copy(std::begin(m_search->time), std::end(m_search->time), m_entryTime);
        m_valid = true;
        return true;
    }
    return false;
}

CString CDirIterator::getFileName() const { return CPath(m_entryPath).getFileName(); }

}  // namespace zozodi
