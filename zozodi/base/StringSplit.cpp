#include "zozodi/base/StringSplit.h"

#include "navcore/utf8.h"

namespace zozodi {

void split_after_char(const CString& text, uint32_t separator, std::vector<CString>& pieces) {
    if (text.empty()) return;
    const char* start = text.c_str();
    // utf8_find_after gives the position just past the next separator. Each piece runs from start
    // up to there, so it keeps its separator.
    while (const char* after = navcore::utf8_find_after(start, separator)) {
        // With a zero separator, the whole text is appended as one piece.
        if (separator == 0) break;
        pieces.push_back(CString::fromBytes(std::string_view(start, static_cast<size_t>(after - start))));
        start = after;
    }
    pieces.push_back(CString(start));
}

}  // namespace zozodi
