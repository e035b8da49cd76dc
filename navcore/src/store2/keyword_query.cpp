#include "navcore/store2/keyword_query.h"

#include <utf8.h>

#include <utility>
#include <vector>

#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/house_number.h"
#include "navcore/store2/map_hier_name_cursor.h"
#include "navcore/store2/status_words.h"
#include "platform/log.h"

namespace navcore {
namespace {

bool starts_with_digit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// How many bytes of `word` are a number word before a house number ("д. 5",
// "дом 5", "вл.4", "Nr. 5"): the word with its dot, or up to the dot when
// the number follows it at once; 0 when the word is none or no number
// follows. `after` is the text after the word.
std::size_t house_number_word(std::string_view word, std::string_view after) {
    const std::size_t dot = word.find('.');
    if (!is_house_number_word(std::string_view(lowercase_name(word.substr(0, dot))))) return 0;
    if (dot != std::string_view::npos && dot + 1 < word.size())
        return starts_with_digit(word.substr(dot + 1)) ? dot + 1 : 0;
    for (auto it = after.begin(); it != after.end();) {
        const auto at = it;
        if (!is_name_separator(utf8::next(it, after.end())))
            return starts_with_digit(after.substr(std::size_t(at - after.begin()))) ? word.size() : 0;
    }
    return 0;
}

}  // namespace

std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

Keyword_index::Query::Query(Global_dataset& dataset, std::string_view text_in) : dataset_(&dataset) {
    std::string_view kept = cut_utf8(text_in, max_query_text);
    if (kept.size() < text_in.size())
        platform::log_printf("Keyword_index::Query: text of %u bytes cut to %u", unsigned(text_in.size()),
                             unsigned(kept.size()));
    text = String(kept);
    parse(kept);
}

void Keyword_index::Query::parse(std::string_view text_in) {
    keywords.clear();
    keywords.reserve(max_query_keywords);
    String logged(text_in);
    platform::log_printf("Keyword_index::Query::parse(%s)", logged.c_str());
    // Where each keyword's word lies in the text, its dot included.
    std::vector<std::pair<size_t, size_t>> spans;
    auto begin = text_in.begin();
    for (auto it = begin; it != text_in.end();) {
        auto at = it;
        if (is_name_separator(utf8::next(it, text_in.end()))) continue;
        auto word_end = it;
        while (word_end != text_in.end()) {
            auto next = word_end;
            if (is_name_separator(utf8::next(next, text_in.end()))) break;
            word_end = next;
        }
        if (keywords.size() >= max_query_keywords) {
            platform::log_printf("Keyword_index::Query::parse(): more than %u keywords, the rest ignored",
                                 unsigned(max_query_keywords));
            break;
        }
        const std::string_view rest = text_in.substr(size_t(at - begin));
        // After the street's words, a number word is part of the house
        // number, which its normal form drops: "улица Гагарина д. 5".
        if (!keywords.empty())
            if (const size_t n = house_number_word(rest.substr(0, size_t(word_end - at)),
                                                   text_in.substr(size_t(word_end - begin)))) {
                it = at + std::ptrdiff_t(n);
                continue;
            }
        const size_t before = keywords.size();
        std::string_view full;
        if (const size_t n = separated_status_abbreviation(rest, full)) {
            // "б-р" is one word, "бульвар", not the words "б" and "р".
            keywords.emplace_back(dataset(), rest.substr(0, n), full);
            it = at + std::ptrdiff_t(n);
        } else {
            // An abbreviation's dot ends the word: "ул." is "ул".
            const auto after = word_end;
            if (word_end - at > 1 && *(word_end - 1) == '.') --word_end;
            Insert_keyword(*this, text_in, size_t(at - begin), size_t(word_end - at));
            it = after;
        }
        if (keywords.size() > before) spans.emplace_back(size_t(at - begin), size_t(it - begin));
    }
    // A word that starts with a digit begins a house number, which may run
    // over the words after it ("11 корп. 1") or end where the street's name
    // begins ("13 Bahnhofstrasse"): its forms for every end, the last
    // through the rest of the text.
    for (size_t h = 0; h < keywords.size() && h < spans.size(); ++h) {
        Keyword& k = keywords[h];
        if (k.house_numbers.empty()) continue;
        k.house_numbers.clear();
        const size_t from = spans[h].first;
        for (size_t e = h; e + 1 < spans.size(); ++e)
            k.house_numbers.push_back(normalize_house_number(text_in.substr(from, spans[e].second - from)));
        k.house_numbers.push_back(normalize_house_number(text_in.substr(from)));
    }
}

void Insert_keyword(Keyword_index::Query& query, std::string_view text, std::size_t offset, std::size_t length) {
    if (query.keywords.size() >= Keyword_index::max_query_keywords) return;
    if (offset > text.size()) return;
    std::string_view w = text.substr(offset, length);
    String word(w);
    String whole(text);
    platform::log_printf("Insert_keyword(%s, %d, %d): %s", whole.c_str(), int(offset), int(length), word.c_str());
    query.keywords.emplace_back(query.dataset(), w, lowercase_name(w));
}

Shared_ptr<Map_hier_name_cursor> Keyword_index::create_name_cursor(Global_dataset& dataset, Shared_ptr<Query> query,
                                                                   std::unordered_set<std::uint32_t> db_slots,
                                                                   std::set<std::uint32_t>* next_chars,
                                                                   const std::atomic<std::int32_t>* interrupt,
                                                                   std::uint32_t time_limit_ms, Clock clock) {
    return Shared_ptr<Map_hier_name_cursor>(new Map_hier_name_cursor(dataset, std::move(query), std::move(db_slots),
                                                                     next_chars, interrupt, time_limit_ms,
                                                                     std::move(clock)));
}

}  // namespace navcore
