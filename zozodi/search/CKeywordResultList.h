#pragma once
// The keyword-list screen's rows: the results of the current object search,
// three to a page. An object row shows the result's name with the typed
// words highlighted (wrapped onto a second line when it is too wide), its
// types under it and, for a name that only one object carries, that
// object's ancestors; a category row shows the category in capitals and the
// word for "objects".
//
// "MainThread" only. Rows are read through the results store of the search
// the list was given; once a newer search replaces it, nothing is painted
// until the screen gives the list the new one.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CObjectSearchResults;
struct Object_search_group;

class CKeywordResultList : public CListLayout {
public:
    static constexpr int32_t kRowsPerPage = 3;

    // A highlighted run of a drawn text, in code points, end excluded.
    struct Range {
        uint16_t start;
        uint16_t end;
        friend bool operator==(const Range&, const Range&) = default;
    };

    CKeywordResultList();
    ~CKeywordResultList();
    CKeywordResultList(const CKeywordResultList&) = delete;
    CKeywordResultList& operator=(const CKeywordResultList&) = delete;

    // The rows of `results`' current search, and its text as the keywords.
    void showResults(CObjectSearchResults& results);
    // The words to highlight: the query cut at each space, each piece
    // stripped of spaces (so doubled spaces give empty words, which never
    // match). An empty query keeps the words there are.
    void setKeywords(const CString& query);
    const std::vector<CString>& keywords() const { return m_Keywords; }
    CObjectSearchResults* results() const { return m_pResults; }
    // The number of rows of the shown search held so far (0 without one or
    // once it was replaced).
    int32_t heldCount() const;
    // Whether the shown search has row `index`; asking may fetch more rows.
    bool hasRow(int32_t index);

    // Finds the keywords in `text` (each at most once, where a name word
    // starts) and keeps their runs sorted; false when it was told to show
    // no highlights: right after a text of the same row in which every
    // keyword was found, or with no keywords at all.
    bool matchText(const CString& text);
    const std::vector<Range>& ranges() const { return m_Ranges; }
    void clearRanges();

    void draw(CGraphContext& gc);
    void drawObjectRow(CGraphContext& gc, const CRectF& row, const Object_search_group& item);
    void drawTagRow(CGraphContext& gc, const CRectF& row, const Object_search_group& item);
    void drawTypesLine(CGraphContext& gc, const CRectF& strip, const Object_search_group& item);
    // Matches `text` and draws it at the pen position, the runs of the
    // keywords at full strength and the rest fainter.
    void drawHighlighted(CGraphContext& gc, const CString& text, CPointF position);

private:
    const std::vector<CString>& ancestorsOf(navcore::obj_id nameId);

    CObjectSearchResults* m_pResults = nullptr;
    uint32_t m_Generation = 0;
    std::vector<CString> m_Keywords;
    std::vector<Range> m_Ranges;
    // Keywords found in the last matched text; -1 after clearRanges.
    int32_t m_LastMatched = -1;
    TextId m_More = nullptr;
    TextId m_Objects = nullptr;
    // The ancestor lines of the shown search's names, looked up once.
    std::unordered_map<navcore::obj_id, std::vector<CString>> m_Ancestors;
};

}  // namespace zozodi
