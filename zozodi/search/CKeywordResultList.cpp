/*
 * Draws the rows of an object search for the keyword list and highlights the typed words in them.
 * showResults ties the list to one search's store and generation, and setKeywords cuts that
 * search's text into keywords. draw then walks the visible rows, asks the store for each one by
 * that generation, and hands it to drawObjectRow or drawTagRow. drawObjectRow wraps the name and
 * calls drawHighlighted once per line, which runs matchText to fill m_Ranges. clearRanges between
 * rows resets the match state that matchText reads on its next call.
 */
#include "zozodi/search/CKeywordResultList.h"

#include <algorithm>

#include "navcore/store2/keyword_index.h"
#include "zozodi/framework/ScreenTextScale.h"
#include "zozodi/framework/ListRowMarks.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchEngine.h"

namespace zozodi {

namespace {

// Keeps the colour's hue and replaces its alpha, which drawHighlighted uses to set highlighted
// runs apart from the rest.
void setColour(CGraphContext& gc, const ColorF& c, float alpha) { gc.setFillColor(c.r, c.g, c.b, alpha); }

// An empty text is neither positioned nor shown.
void showAt(CGraphContext& gc, const CString& text, float x, float y) {
    if (text.empty()) return;
    gc.setTextPosition(x, y);
    show_text(gc, text);
}

// The text cut after every space, each piece keeping the space that ends it.
std::vector<CString> piecesAfterSpaces(const CString& text) {
    // Example: "A  B" gives "A ", " " and "B". A text with no space gives itself as one piece, and
    // an empty text gives no pieces.
    std::vector<CString> out;
    const std::string_view all = text.view();
    size_t from = 0;
    while (from < all.size()) {
        size_t space = all.find(' ', from);
        const size_t end = space == std::string_view::npos ? all.size() : space + 1;
        out.push_back(CString::fromBytes(all.substr(from, end - from)));
        from = end;
    }
    return out;
}

// True for an empty text as well as for one made only of spaces.
bool blank(const CString& text) { return text.view().find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// The list shows kRowsPerPage rows, and the two text ids made here are released in the destructor.
CKeywordResultList::CKeywordResultList() {
    setRowCount(kRowsPerPage);
    make_text_id(m_More, "T_ID_MORE");
    make_text_id(m_Objects, "T_ID_OBJECTS");
}

CKeywordResultList::~CKeywordResultList() {
    release_text_id(m_More);
    release_text_id(m_Objects);
}

// Because the store's generation is recorded now, rows of any later search in the same store are
// not read until showResults is called again. The ancestor cache is cleared because it is keyed by
// the previous search's name ids.
void CKeywordResultList::showResults(CObjectSearchResults& results) {
    m_pResults = &results;
    m_Generation = results.generation();
    m_Ancestors.clear();
    setKeywords(results.text());
}

// Counts the store's rows directly, without fetching, and only while the store still holds the
// search this list was given.
int32_t CKeywordResultList::heldCount() const {
    if (!m_pResults || m_pResults->generation() != m_Generation) return 0;
    return int32_t(m_pResults->m_Rows.size());
}

// Goes through the generation-checked item, so a replaced search reports no rows.
bool CKeywordResultList::hasRow(int32_t index) {
    return m_pResults && m_pResults->item(m_Generation, index) != nullptr;
}

// An empty query returns before anything is cleared, so the previous keywords and ranges stay.
void CKeywordResultList::setKeywords(const CString& query) {
    if (query.empty()) return;
    m_Keywords.clear();
    for (CString piece : piecesAfterSpaces(query)) {
        piece.trimLeft(' ');
        piece.trimRight(' ');
        // Names are matched upper-cased; so are the words, whatever case
        // they were typed in.
        piece.makeUpper();
        m_Keywords.push_back(piece);
    }
    // The old ranges belong to the old words, so they go. The -1 keeps the next matchText from
    // treating a previous text as fully matched.
    m_Ranges.clear();
    m_Ranges.reserve(m_Keywords.size());
    m_LastMatched = -1;
}

void CKeywordResultList::clearRanges() {
    m_Ranges.clear();
    m_LastMatched = -1;
}

// Reads m_LastMatched from the previous call before resetting it. When that text matched every
// keyword, this call clears the ranges and returns false, so the line drawn right after a fully
// matched wrapped line shows no highlights.
bool CKeywordResultList::matchText(const CString& text) {
    const bool allFoundBefore = m_LastMatched >= 0 && size_t(m_LastMatched) == m_Keywords.size();
    m_Ranges.clear();
    m_LastMatched = 0;
    if (m_Keywords.empty() || allFoundBefore) return false;
    CString upper = text;
    upper.makeUpper();
    // Names may be written with or without the diaeresis; the first one is
    // matched as a plain E.
    for (size_t i = 0, n = upper.length(); i < n; ++i) {
        if (upper.charAt(i) == 0x0401) {
            upper.setAt(i, 0x0415);
            break;
        }
    }
    // Each keyword is taken at its first occurrence that either starts the text or follows a
    // character that is_name_separator accepts; once one qualifies, no later occurrence is
    // searched. A run ending past 0xFFFF does not fit a Range and is left out, but the keyword
    // still counts as found.
    for (const CString& keyword : m_Keywords) {
        const size_t length = keyword.length();
        if (length == 0) continue;
        for (size_t p = upper.find(keyword, 0); p != CString::npos; p = upper.find(keyword, p + length)) {
            if (p != 0 && !navcore::is_name_separator(upper.charAt(p - 1))) continue;
            if (p + length <= 0xFFFF) m_Ranges.push_back({uint16_t(p), uint16_t(p + length)});
            ++m_LastMatched;
            break;
        }
    }
    // Sorted by start, with the longer run first when starts are equal, so the merge below keeps
    // the widest run for each start.
    std::sort(m_Ranges.begin(), m_Ranges.end(), [](const Range& a, const Range& b) {
        return a.start < b.start || (a.start == b.start && a.end > b.end);
    });
    // Overlapping words are shown as one run, so that every character is
    // drawn once.
    std::vector<Range> merged;
    // Example: runs [0,5) and [3,8) overlap and become [0,8). Runs [0,5) and [5,8) only touch and
    // stay separate, because the next start must be below the previous end.
    for (const Range& r : m_Ranges) {
        if (!merged.empty() && r.start < merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    m_Ranges.swap(merged);
    return true;
}

// Walks the text in segments that end at range boundaries, drawing each at alpha 1 or 0.7 and
// moving the pen right by the segment's width. Example: "RED SQUARE" with the range [4,10) draws
// "RED " faint, then "SQUARE" at full strength, and the loop stops once a segment reaches the end.
void CKeywordResultList::drawHighlighted(CGraphContext& gc, const CString& text, CPointF position) {
    matchText(text);
    const ColorF c = theme_text_color(false);
    const size_t n = text.length();
    size_t at = 0, next = 0;
    CPointF pen = position;
    while (at < n) {
        while (next < m_Ranges.size() && m_Ranges[next].end <= at) ++next;
        const bool highlighted = next < m_Ranges.size() && m_Ranges[next].start <= at;
        // A highlighted segment stops at its range's end, clipped to the text. A plain segment
        // runs to the next range's start or to the end of the text.
        const size_t end =
            highlighted ? std::min<size_t>(m_Ranges[next].end, n) : (next < m_Ranges.size() ? m_Ranges[next].start : n);
        const CString segment = text.substr(at, end - at);
        setColour(gc, c, highlighted ? 1.0f : 0.7f);
        showAt(gc, segment, pen.x, pen.y);
        if (end >= n) break;
        pen.x += text_width(gc, segment);
        at = end;
    }
}

// The name uses a font size of 0.4 of the row height times the screen text scale. The types go in
// a strip that is the bottom third of the row.
void CKeywordResultList::drawObjectRow(CGraphContext& gc, const CRectF& row, const Object_search_group& item) {
    const float m = margin();
    const float f = 0.4f * row.height * screen_text_scale();
    float baseline = row.y + m + f;
    CRectF strip{row.x, row.y + row.height - row.height / 3, row.width, row.height / 3};
    gc.setFontSize(kThemeFont, f);
    if (blank(item.name)) {
        // Nothing to show of the name.
    } else if (text_width(gc, item.name) <= row.width) {
        drawHighlighted(gc, item.name, {row.x + m, baseline});
    } else {
        // Wraps greedily: pieces are added to a line until one more would pass the row width.
        // Lines are drawn until the baseline reaches the row's bottom, so any text needing more
        // lines is not drawn.
        const std::vector<CString> pieces = piecesAfterSpaces(item.name);
        size_t next = 0;
        float lineWidth = 0;
        while (next < pieces.size() && baseline < row.y + row.height) {
            CString line;
            lineWidth = 0;
            while (next < pieces.size()) {
                // Each piece is measured with an extra space appended to it.
                lineWidth += text_width(gc, pieces[next] + " ");
                if (lineWidth > row.width && !line.empty()) break;
                if (line.empty() && lineWidth > row.width) {
                    // A word wider than the row alone: cut, never run on
                    // past the row.
                    line = fit_text_to_width(pieces[next], gc, row.width - 2 * m);
                    ++next;
                    break;
                }
                line += pieces[next];
                line += " ";
                ++next;
            }
            drawHighlighted(gc, line, {row.x + m, baseline});
            gc.setFontSize(kThemeFont, f);
            baseline += f;
        }
        // The types share the last line's row when they fit after it.
        float typesWidth = 2 * m;
        if (item.entries.size() > 0) {
            gc.setFontSize(kThemeFont, 0.9f * strip.height * screen_text_scale());
            typesWidth += text_width(gc, item.entries[0].label);
        }
        strip.width = std::max(row.width - lineWidth, typesWidth);
        strip.x = row.x + row.width - strip.width;
    }
    // Resets m_LastMatched to -1 so that the next row's first line is never treated as following a
    // fully matched line.
    clearRanges();
    drawTypesLine(gc, strip, item);
}

// Category rows get no highlights. The name is upper-cased and drawn in the title colour, with the
// objects word in the bottom third below it.
void CKeywordResultList::drawTagRow(CGraphContext& gc, const CRectF& row, const Object_search_group& item) {
    const float m = margin();
    gc.setFontSize(kThemeFont, 0.4f * row.height * screen_text_scale());
    const ColorF title = theme_text_color(true);
    gc.setFillColor(title.r, title.g, title.b, title.a);
    CString name = item.name;
    name.makeUpper();
    showAt(gc, name, row.x + m, row.y + m + 0.4f * row.height);
    const float t = 0.333f * row.height;
    gc.setFontSize(kThemeFont, 0.9f * t * screen_text_scale());
    const ColorF c = theme_text_color(false);
    gc.setFillColor(c.r, c.g, c.b, c.a);
    showAt(gc, text_id_string(m_Objects), row.x + m, row.y + row.height - 0.24f * t);
}

// Labels are laid out left to right, 3 margins apart. When a label would leave no room for 4
// margins plus the more word and other labels still follow, the more word is drawn in its place
// and the rest are dropped. The last label is drawn without that check.
void CKeywordResultList::drawTypesLine(CGraphContext& gc, const CRectF& strip, const Object_search_group& item) {
    const float m = margin();
    const float right = strip.x + strip.width;
    gc.setFontSize(kThemeFont, 0.9f * strip.height * screen_text_scale());
    const ColorF selected = theme_frame_color(true);
    gc.setFillColor(selected.r, selected.g, selected.b, selected.a);
    const float b = strip.y + strip.height - 0.24f * strip.height;
    const CString more = text_id_string(m_More);
    const float moreWidth = text_width(gc, more);
    float x = strip.x + m;
    const size_t count = item.entries.size();
    for (size_t i = 0; i < count; ++i) {
        const CString& label = item.entries[i].label;
        const float w = text_width(gc, label);
        if (right < x + w + 4 * m + moreWidth && count - i > 1) {
            showAt(gc, more, x, b);
            break;
        }
        showAt(gc, label, x, b);
        x += w + 3 * m;
    }
    // Ancestors are shown only for a name row that has exactly one entry.
    if (count != 1 || item.categoryRow) return;
    const std::vector<CString>& names = ancestorsOf(item.id);
    if (names.empty()) return;
    gc.setFontSize(kThemeFont, 0.6f * strip.height * screen_text_scale());
    const ColorF normal = theme_frame_color(false);
    gc.setFillColor(normal.r, normal.g, normal.b, normal.a);
    // The nearest ancestors are kept when not all fit.
    const float room = right - x;
    const float comma = text_width(gc, CString(", "));
    float used = 3 * m;
    size_t first = names.size();
    while (first > 0) {
        const float more = text_width(gc, names[first - 1]) + comma;
        if (used + more > room) break;
        used += more;
        --first;
    }
    CString text;
    for (size_t i = first; i < names.size(); ++i) {
        if (i > first) text += ", ";
        text += names[i];
    }
    // Happens when not even the last name fits.
    if (text.empty()) return;
    showAt(gc, text, right - m - text_width(gc, text), b - 0.05f * strip.height);
}

// Looks each name id up once with the search engine and keeps the result, empty or not, until
// showResults clears the cache.
const std::vector<CString>& CKeywordResultList::ancestorsOf(navcore::obj_id nameId) {
    auto it = m_Ancestors.find(nameId);
    if (it == m_Ancestors.end()) {
        std::vector<CString> names;
        search_engine().ancestorNames(nameId, names);
        it = m_Ancestors.emplace(nameId, std::move(names)).first;
    }
    return it->second;
}

// Nothing is drawn when the list lies off the clip, has no rows or has no store. Rows are
// requested from firstRow by the list's generation, and the first missing one ends the loop. Since
// item may fetch more, a row is still requested even when it is then skipped for lying outside the
// clip.
void CKeywordResultList::draw(CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    if (!CRectF::intersects(getRect(), clip) || rowCount() <= 0 || !m_pResults) return;
    CRectF row{getRect().x, getRect().y, rowWidth(), rowHeight()};
    for (int32_t i = 0; i < rowCount(); ++i, row.y += rowHeight()) {
        const Object_search_group* item = m_pResults->item(m_Generation, firstRow() + i);
        if (!item) break;
        if (!CRectF::intersects(row, clip)) continue;
        draw_list_row_marks(gc, row, i, firstRow() + i == selectedRow());
        if (item->categoryRow)
            drawTagRow(gc, row, *item);
        else
            drawObjectRow(gc, row, *item);
    }
}

}  // namespace zozodi
