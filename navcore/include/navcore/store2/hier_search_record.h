#pragma once
// How a hierarchy name satisfied a name query: the keywords matched by its
// words or tags, the tags and objects under which it matched, and for an
// address the matching house numbers. A plain value.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

enum Match_kind : std::uint32_t {
    match_exact = 1,      // the normalised word equals the keyword
    match_first_word = 2,  // the word starts the display text
    match_word_part = 8,        // the normalised word starts with the keyword
    match_tag = 16,        // a tag the keyword names carries the name
};

struct Match_part {
    std::uint32_t kind = 0;
    std::uint32_t keyword = 0;  // index in the query's keywords
    std::uint32_t offset = 0;   // of the word in the display text (0 for a tag)
    std::uint32_t length = 0;
    obj_id id = invalid_obj_id;  // the tag of a tag match

    bool operator==(const Match_part&) const = default;
};

struct Hier_search_record {
    std::vector<Match_part> parts;
    std::unordered_set<obj_id, Obj_id_hash> matched_tags;
    std::unordered_set<obj_id, Obj_id_hash> matched_objects;
    // Hierarchy object -> index of a matching item (several per object).
    std::unordered_multimap<obj_id, std::uint32_t, Obj_id_hash> house_numbers;
    String house_keyword;
    String lowest_house_number;
    String highest_house_number;
    std::uint32_t value = 0;

    // Joins an equal result found elsewhere: its matched tags and its parts
    // (after ours, duplicates kept). Objects, house numbers and texts stay.
    void merge(const Hier_search_record& other);
};

}  // namespace navcore
