#pragma once
// Lists a folder, optionally only files whose extension is in a filter such
// as "ndb|NDB" (compared upper-cased, so case never matters). Folders pass
// the filter unless filesOnly is set. Usage:
//   for (CDirIterator it("maps", "ndb", true, 0); it.valid(); it.next()) ...
#include <cstdint>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/FolderSearch.h"

namespace zozodi {

class CDirIterator {
public:
    CDirIterator() = default;
    CDirIterator(const CString& folder, const CString& filter, bool filesOnly, int searchFlag);
    ~CDirIterator();
    CDirIterator(const CDirIterator&) = delete;
    CDirIterator& operator=(const CDirIterator&) = delete;

    // Stands on the first passing entry, or is not valid.
    bool open(const CString& folder, const CString& filter, bool filesOnly, int searchFlag);
    // Moves to the next passing entry; false at the end.
    bool next();
    void close();

    bool valid() const { return m_valid; }
    CString getFileName() const;
    const CString& entryPath() const { return m_entryPath; }
    uint32_t entryKind() const { return m_entryKind; }
    bool isFolder() const { return (m_entryKind & find_kind_folder) != 0; }
    uint64_t entrySize() const { return m_entrySize; }
    const int* entryTime() const { return m_entryTime; }

private:
    bool passes(const FindState& entry) const;

    bool m_valid = false;
    int m_searchFlag = 0;
    bool m_filesOnly = false;
    CPath m_folder;
    CDynArray<CString> m_extensions;  // upper case, no dot; empty: every file
    FindState* m_search = nullptr;
    CString m_entryPath;
    uint32_t m_entryKind = 0;
    uint64_t m_entrySize = 0;
    int m_entryTime[9] = {};
};

}  // namespace zozodi
