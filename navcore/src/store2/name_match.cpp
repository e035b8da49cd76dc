/*
 * Matches query keywords against one hierarchy name. A word of the display name matches each
 * keyword that is a prefix of it. Tags and region ancestors of the name's objects account for the
 * other keywords, and a run of keywords may instead be read as a house number checked against the
 * objects' stored numbers. Each keyword outside the house run gets a bit, and a tag or object is
 * kept only when it carries every bit of the keywords that no word matched.
 * evaluate_house_number_match lists candidate runs, discards cheap misses, and runs the full
 * evaluation on copies until one run succeeds.
 */
#include "navcore/store2/name_match.h"

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "navcore/store2/hier_ancestors.h"
#include "navcore/store2/house_number.h"
#include "navcore/store2/map_objects.h"
#include "navcore/text_match.h"

namespace navcore {
namespace {

// Only the first 64 keywords get a bit; later ones add nothing to any mask, so they are never
// required of a tag or object.
uint64_t keyword_bit(size_t i) { return i < 64 ? uint64_t(1) << i : 0; }

using Mask_map = std::unordered_map<obj_id, uint64_t, Obj_id_hash>;

bool has_word_part(const Hier_search_record& record, size_t keyword) {
    for (const Match_part& part : record.parts)
        if ((part.kind & match_word_part) && part.keyword == keyword) return true;
    return false;
}

// The house numbers of a name's objects, in normal form, read once for
// all the ways a query may hold a number.
using Stored_numbers = std::unordered_map<obj_id, std::vector<String>, Obj_id_hash>;

// Keywords [begin, end) read as one house number (`number`, normal form).
struct House_span {
    size_t begin = 0;
    size_t end = 0;
    const String* number = nullptr;
};

// The keywords outside the house span judged as the name's words, tags or
// regions; those inside it, when there is one, as the house number.
bool evaluate(const std::vector<Keyword>& keywords, const Map_hier_name& name, Hier_search_record& record,
              const Name_matcher::Flags& flags, Map_objects& objects, const House_span* house,
              const Stored_numbers* stored) {
    const bool houses = house != nullptr;
    auto in_house = [&](size_t i) { return houses && i >= house->begin && i < house->end; };
    match_name_words(name.display_name, keywords, record);
    // Word matches inside the house run are dropped, so the number's keywords are not also counted
    // as words of the street.
    if (houses)
        record.parts.erase(std::remove_if(record.parts.begin(), record.parts.end(),
                                          [&](const Match_part& p) { return in_house(p.keyword); }),
                           record.parts.end());
    Mask_map tag_masks, object_masks;
    uint64_t required = 0;
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (in_house(i)) continue;
        const Keyword& k = keywords[i];
        uint64_t b = keyword_bit(i);
        bool word = has_word_part(record, i);
        bool tag_hit = false, region_hit = false;
        // A keyword that is no word of the name must then be met by each tag and object that is
        // kept.
        if (!word) required |= b;
        // name.objects maps a tag to its objects. Each of the keyword's tags found there records a
        // tag part and marks that tag and all of its objects.
        for (obj_id t : k.tag_ids) {
            auto [first, last] = name.objects.equal_range(t);
            if (first == last) continue;
            record.parts.push_back({match_tag, uint32_t(i), 0, 0, t});
            if (!word) tag_masks[t] |= b;
            for (auto it = first; it != last; ++it) object_masks[it->second] |= b;
            tag_hit = true;
        }
        bool region_flag = i < flags.size() && (flags[i] & Name_matcher::flag_region);
        // Outside house matching, a region keyword counts only when some other keyword is not a
        // short number.
        if (region_flag && !houses) {
            region_flag = false;
            for (size_t j = 0; j < keywords.size(); ++j)
                if (j != i && !keywords[j].short_number) region_flag = true;
        }
        // Every object that ancestor_matches accepts for the keyword's regions gets the keyword's
        // bit, and so does its tag.
        if (region_flag)
            for (const auto& [t, o] : name.objects)
                if (ancestor_matches(k.region_hier_obj_ids, o, objects)) {
                    tag_masks[t] |= b;
                    object_masks[o] |= b;
                    region_hit = true;
                }
        // Every keyword outside the house run must be met by a word, a tag or a region, or the
        // name fails.
        if (!word && !tag_hit && !region_hit) return false;
    }
    if (houses) {
        uint64_t house_bits = 0;
        for (size_t i = house->begin; i < house->end; ++i) house_bits |= keyword_bit(i);
        // Every keyword of the run becomes required, so a kept object must hold a matching house
        // number.
        required |= house_bits;
        const String& asked = *house->number;
        for (const auto& [t, o] : name.objects) {
            const std::vector<String>& numbers = stored->at(o);
            for (size_t j = 0; j < numbers.size(); ++j) {
                bool exact = false;
                // Each stored number j of object o that matches the asked number marks the object
                // and its tag, and is remembered as (o, j).
                if (!house_number_matches(std::string_view(numbers[j]), std::string_view(asked), exact)) continue;
                tag_masks[t] |= house_bits;
                object_masks[o] |= house_bits;
                record.house_numbers.emplace(o, uint32_t(j));
            }
        }
        if (record.house_numbers.empty()) return false;
        record.house_keyword = asked;
    }
    // If keywords 0 and 1 are met only by tags, required is binary 11; an object marked 01 is
    // dropped, and its house numbers go with it.
    if (required != 0) {
        for (const auto& [t, mask] : tag_masks)
            if ((mask & required) == required) record.matched_tags.insert(t);
        for (const auto& [o, mask] : object_masks)
            if ((mask & required) == required) record.matched_objects.insert(o);
            else if (houses) record.house_numbers.erase(o);
        // The name fails when no tag, or no object, meets all of the required bits.
        if (record.matched_tags.empty() || record.matched_objects.empty()) return false;
    }
    if (!houses) {
        // Only an empty set reaches here, when no bits were required: one tag per object is then
        // chosen with no preference.
        if (record.matched_tags.empty()) best_tag_per_object(name, {}, record.matched_tags);
        return true;
    }
    if (record.house_numbers.empty()) return false;
    // The lowest and highest matched house numbers, in natural_less order of the item names, are
    // kept in the record.
    for (const auto& [o, j] : record.house_numbers) {
        const String& x = objects.get_hier_obj(o).items[j].name;
        if (record.lowest_house_number.empty() || natural_less(x, record.lowest_house_number))
            record.lowest_house_number = x;
        if (record.highest_house_number.empty() || natural_less(record.highest_house_number, x))
            record.highest_house_number = x;
    }
    return true;
}

}  // namespace

void match_word(const std::vector<Keyword>& keywords, Hier_search_record& record, std::string_view text,
                uint32_t offset, uint32_t length) {
    // A keyword matches when its search_text is a byte prefix of the normalized word. Keyword
    // "len" against word "lenina" gives a word part; it would be exact only for "lenina", and
    // first-word only at offset 0.
    String w = normalize_name(text.substr(offset, length));
    for (size_t i = 0; i < keywords.size(); ++i) {
        const String& s = keywords[i].search_text;
        if (w.size() < s.size() || std::memcmp(w.data(), s.data(), s.size()) != 0) continue;
        uint32_t kind = match_word_part | (w.size() == s.size() ? uint32_t(match_exact) : 0u) |
                        (offset == 0 ? uint32_t(match_first_word) : 0u);
        record.parts.push_back({kind, uint32_t(i), offset, length, invalid_obj_id});
    }
}

void match_name_words(std::string_view text, const std::vector<Keyword>& keywords, Hier_search_record& record) {
    auto begin = text.begin();
    auto it = begin;
    while (it != text.end()) {
        auto at = it;
        uint32_t cp = utf8::next(it, text.end());
        // Separators are skipped one code point at a time. A word runs to the next separator or
        // the end, and its byte offset and length go to match_word.
        if (is_name_separator(cp)) continue;
        auto word_end = it;
        while (word_end != text.end()) {
            auto next = word_end;
            if (is_name_separator(utf8::next(next, text.end()))) break;
            word_end = next;
        }
        match_word(keywords, record, text, uint32_t(at - begin), uint32_t(word_end - at));
        it = word_end;
    }
}

// True only when each keyword is a prefix of some word; the parts found stay in record either way.
bool all_keywords_in_words(const std::vector<Keyword>& keywords, std::string_view text, Hier_search_record& record) {
    match_name_words(text, keywords, record);
    for (size_t i = 0; i < keywords.size(); ++i)
        if (!has_word_part(record, i)) return false;
    return true;
}

bool all_keywords_in_words(const std::vector<Keyword>& keywords, std::string_view text) {
    Hier_search_record record;
    return all_keywords_in_words(keywords, text, record);
}

bool evaluate_name_match(const std::vector<Keyword>& keywords, const Map_hier_name& name, Hier_search_record& record,
                         const Name_matcher::Flags& flags, Map_objects& objects) {
    return evaluate(keywords, name, record, flags, objects, nullptr, nullptr);
}

// The house number is a run of words from one that starts with a digit: to
// the end of the text after the street's words ("Lenina 11 корп. 1"), else
// shorter, with the street's words after it or around it ("13
// Bahnhofstrasse", "Bahnhofstrasse 13 Schaan"), as many countries write
// it. The first way that the name satisfies wins. A number that is a whole
// word of the name is the name's ("Route 66", "2-я Парковая улица"), unless
// the query holds that word once more ("2-я Парковая улица 2"). A number
// alone names no street, so names no house.
bool evaluate_house_number_match(const std::vector<Keyword>& keywords, const Map_hier_name& name,
                                 Hier_search_record& record, const Name_matcher::Flags& flags, Map_objects& objects) {
    const size_t n = keywords.size();
    std::vector<House_span> spans;
    // Keyword h holds normal forms of the number for runs of each length, with form k for a run of
    // k + 1 keywords; a run is added only when that form exists.
    auto add = [&](size_t h, size_t e) {
        const std::vector<String>& forms = keywords[h].house_numbers;
        if (e - h - 1 < forms.size()) spans.push_back({h, e, &forms[e - h - 1]});
    };
    // Runs to the end come first and start after keyword 0. The second loop adds shorter runs,
    // longest first, each with a keyword after it, so no run covers the whole query. When keywords
    // 1 and 3 of four have forms, the order is [1,4), [3,4), [1,3), [1,2).
    for (size_t h = 1; h < n; ++h)
        if (!keywords[h].house_numbers.empty()) add(h, n);
    for (size_t h = 0; h < n; ++h)
        if (!keywords[h].house_numbers.empty())
            for (size_t e = n - 1; e > h; --e) add(h, e);
    if (spans.empty()) return false;

    // Keywords that equal a whole word of the name.
    Hier_search_record words;
    match_name_words(name.display_name, keywords, words);
    std::vector<bool> whole_word(n, false);
    // Only exact matches mark a keyword as a whole word of the name.
    for (const Match_part& part : words.parts)
        if ((part.kind & match_exact) && part.keyword < n) whole_word[part.keyword] = true;
    // A run is refused when one of its keywords is a whole word of the name and that text appears
    // nowhere outside the run: the query "route 66" against the name "Route 66" gives no house.
    auto names_a_house = [&](const House_span& s) {
        for (size_t k = s.begin; k < s.end; ++k) {
            if (!whole_word[k]) continue;
            bool again = false;
            for (size_t j = 0; j < n && !again; ++j)
                again = (j < s.begin || j >= s.end) && keywords[j].search_text == keywords[k].search_text;
            if (!again) return false;
        }
        return true;
    };

    // Read once, and only for a name that may have the house.
    Stored_numbers stored;
    bool read = false;
    // Reads every object's item names once, normalized, then reports whether any of them matches
    // the asked number; this cheap test skips the full evaluation for runs that no house can
    // answer.
    auto some_house_answers = [&](const String& asked) {
        if (!read) {
            read = true;
            for (const auto& [t, o] : name.objects) {
                auto [it, fresh] = stored.try_emplace(o);
                if (!fresh) continue;
                for (const Map_hier_obj_item& item : objects.get_hier_obj(o).items)
                    it->second.push_back(normalize_house_number(std::string_view(item.name)));
            }
        }
        bool exact = false;
        for (const auto& [o, numbers] : stored)
            for (const String& number : numbers)
                if (house_number_matches(std::string_view(number), std::string_view(asked), exact)) return true;
        return false;
    };

    for (const House_span& s : spans) {
        if (!names_a_house(s) || !some_house_answers(*s.number)) continue;
        // Evaluates on a copy, so a failed run leaves record as it was.
        Hier_search_record tried = record;
        if (evaluate(keywords, name, tried, flags, objects, &s, &stored)) {
            record = std::move(tried);
            return true;
        }
    }
    return false;
}

void best_tag_per_object(const Map_hier_name& name, const std::unordered_set<obj_id, Obj_id_hash>& preferred,
                         std::unordered_set<obj_id, Obj_id_hash>& out) {
    std::unordered_map<obj_id, obj_id, Obj_id_hash> choice;
    for (const auto& [t, o] : name.objects) {
        obj_id& c = choice[o];
        bool t_pref = preferred.count(t) != 0, c_pref = preferred.count(c) != 0;
        // For each object, a preferred tag beats one that is not preferred, and among equals the
        // higher obj_id_low wins.
        if (c == invalid_obj_id || (t_pref && !c_pref) || (t_pref == c_pref && obj_id_low(t) > obj_id_low(c))) c = t;
    }
    // Objects left with an invalid tag add nothing.
    for (const auto& [o, c] : choice)
        if (c != invalid_obj_id) out.insert(c);
}

}  // namespace navcore
