/*
 * Orders the map list: the active map first, then by name ignoring case, then newer source and
 * release dates first. Dates are compared as dotted numbers, starting from the last part. sort is
 * an insertion sort over mapListLess that swaps only on strict less, so records that tie keep
 * their order.
 */
#include "zozodi/host/CMapList.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zozodi {
namespace {

// The parts of a dotted text, last first.
std::vector<std::string_view> partsFromTheEnd(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t end = text.size();
    for (;;) {
        // When end reaches 0 (a leading dot, or empty text), the loop ends with an empty first
        // part; "2021.03.15" gives 15, 03, 2021.
        size_t dot = end == 0 ? std::string_view::npos : text.rfind('.', end - 1);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(0, end));
            return parts;
        }
        parts.push_back(text.substr(dot + 1, end - dot - 1));
        end = dot;
    }
}

// The C library's text-to-integer reading: blanks, a sign, then digits;
// saturated instead of overflowing.
int64_t leadingNumber(std::string_view part) {
    size_t i = 0;
    while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
    int64_t value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        // Checked before multiplying, so value * 10 + 9 cannot pass INT64_MAX; too many digits
        // give INT64_MAX, or its negative after a minus.
        if (value > (INT64_MAX - 9) / 10) {
            value = INT64_MAX;
            break;
        }
        value = value * 10 + (part[i] - '0');
    }
    return negative ? -value : value;
}

CString lowered(const CString& text) {
    CString copy = text;
    copy.makeLower();
    return copy;
}

}  // namespace

int compareDottedNumbers(const CString& x, const CString& y) {
    // Gives 1 or -1 at the first part, counted from the end, whose numbers differ: "1.5" against
    // "2.4" gives 1, since 5 > 4. It gives -2 when the shorter list runs out or every shared part
    // matches numerically, as with "3.01" against "3.1".
    if (x == y) return 0;
    const std::vector<std::string_view> a = partsFromTheEnd(x.view());
    const std::vector<std::string_view> b = partsFromTheEnd(y.view());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int64_t na = leadingNumber(a[i]);
        const int64_t nb = leadingNumber(b[i]);
        if (na != nb) return na > nb ? 1 : -1;
    }
    return -2;
}

bool mapListLess(const CMapProperties& a, const CMapProperties& b, const CString& activePath) {
    const CString active = lowered(activePath);
    const bool aActive = lowered(a.m_Path) == active;
    const bool bActive = lowered(b.m_Path) == active;
    // Two active records are equal, so neither goes first.
    if (aActive) return !bActive;
    if (bActive) return false;
    const CString aName = lowered(a.m_Name);
    const CString bName = lowered(b.m_Name);
    if (aName != bName) return aName.view() < bName.view();
    // Newer data first; -2 (no part left) decides as "not before".
    if (int r = compareDottedNumbers(a.m_SourceDate, b.m_SourceDate); r != 0) return r > 0;
    if (int r = compareDottedNumbers(a.m_ReleaseDate, b.m_ReleaseDate); r != 0) return r > 0;
    return false;
}

size_t CMapList::insertAt(size_t position, const CMapProperties& record) {
    // An empty list accepts only position 0; any other position, or one past the end of a filled
    // list, adds nothing.
    if (empty()) return position == 0 ? pushBack(record) : 0;
    if (position >= size()) return size() - 1;
    CMapProperties copy = record;  // `record` may be an element of this list
    // Growing by a copy of the last record and then shifting right frees `position`; the new last
    // index is returned.
    pushBack((*this)[size() - 1]);
    for (size_t i = size() - 2; i > position; --i) (*this)[i] = (*this)[i - 1];
    (*this)[position] = std::move(copy);
    return size() - 1;
}

void CMapList::swapRecords(size_t i, size_t j) { std::swap((*this)[i], (*this)[j]); }

void CMapList::sort(const CString& activePath) {
    for (size_t i = 1; i < size(); ++i)
        for (size_t j = i; j > 0 && mapListLess((*this)[j], (*this)[j - 1], activePath); --j) swapRecords(j, j - 1);
}

bool sameMapFiles(const CDynArray<CString>& a, const CDynArray<CString>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace zozodi
