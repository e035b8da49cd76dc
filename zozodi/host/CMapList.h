#pragma once
// The catalogue's list of maps and its order: the map in use last first,
// then by name ignoring letter case, then the newest source data, then the
// newest release.
#include <cstddef>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

// Compares texts such as "31.12.2011" part by part from the last part
// ('.'-separated) to the first, each part read as a decimal number (its
// leading digits; none count as 0): 0 for byte-identical texts, 1 when x is
// larger at the first part that differs, -1 when smaller, and -2 when one
// text runs out of parts first (also for texts that differ only in leading
// zeros).
int compareDottedNumbers(const CString& x, const CString& y);

// Whether `a` goes before `b`. `activePath` is the path of the map in use
// (compared ignoring letter case).
bool mapListLess(const CMapProperties& a, const CMapProperties& b, const CString& activePath);

class CMapList : public CDynArray<CMapProperties> {
public:
    // Appends a copy; its index.
    size_t append(const CMapProperties& record) { return pushBack(record); }
    // Moves the records from `position` on one place up and puts a copy of
    // `record` there. `position` must be a record's, or 0 for an empty list;
    // a position at or past the end of a non-empty list changes nothing.
    // The index of the last record afterwards.
    size_t insertAt(size_t position, const CMapProperties& record);
    void swapRecords(size_t i, size_t j);
    // Sorts by mapListLess. The order is not a strict weak ordering for
    // every set of dates, so the sort is one that stays within the list
    // for any comparison: an insertion sort (the lists are short).
    void sort(const CString& activePath);
};

// Same number of paths and equal paths, byte for byte, at every position.
bool sameMapFiles(const CDynArray<CString>& a, const CDynArray<CString>& b);

}  // namespace zozodi
