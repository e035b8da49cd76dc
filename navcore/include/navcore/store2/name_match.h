#pragma once
// Whether a hierarchy name satisfies every keyword of a query, and how:
// each keyword must be accounted for by a word of the name, by a tag or a
// region of an object that carries the name, or (with digits) by a house
// number of such an object. The result goes into a Hier_search_record.
//
// Keyword i owns bit i of a 64-bit mask; keywords from 64 on own none (the
// query parser keeps queries far below).
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/name_matcher.h"

namespace navcore {

class Map_objects;

// A word match part for every word of the text and every keyword whose
// search text starts the normalised word.
void match_name_words(std::string_view text, const std::vector<Keyword>& keywords, Hier_search_record& record);
void match_word(const std::vector<Keyword>& keywords, Hier_search_record& record, std::string_view text,
                std::uint32_t offset, std::uint32_t length);

// Every keyword starts some word of the text (true for no keywords).
bool all_keywords_in_words(const std::vector<Keyword>& keywords, std::string_view text, Hier_search_record& record);
bool all_keywords_in_words(const std::vector<Keyword>& keywords, std::string_view text);

// Without house numbers. Objects are read for the region test.
bool evaluate_name_match(const std::vector<Keyword>& keywords, const Map_hier_name& name, Hier_search_record& record,
                         const Name_matcher::Flags& flags, Map_objects& objects);
// Every keyword accounted for, at least one through house numbers alone;
// fills the house numbers, the house keyword and the lowest and highest
// numbers.
bool evaluate_house_number_match(const std::vector<Keyword>& keywords, const Map_hier_name& name,
                                 Hier_search_record& record, const Name_matcher::Flags& flags, Map_objects& objects);

// For every object of the name, its best tag: one from `preferred` before
// others, else the one with the greater tag index.
void best_tag_per_object(const Map_hier_name& name, const std::unordered_set<obj_id, Obj_id_hash>& preferred,
                         std::unordered_set<obj_id, Obj_id_hash>& out);

}  // namespace navcore
