/*
 * Gathers, through callbacks, what a name record reports and decides whether the name can still
 * answer the query. Word, tag and region callbacks set per-keyword flags, skipping the scope's own
 * keyword. Object callbacks add tag–object pairs to the current name, and name_text stores the
 * text unless on_name_text takes it. normalized_name starts each name: it clears the flags and,
 * when per_name_ is set, begins a fresh name with a new transient id. all_keywords_p then checks
 * that the flags leave at most one house number unaccounted for.
 */
#include "navcore/store2/name_matcher.h"

#include <algorithm>
#include <cstring>

#include "navcore/store2/bocu1.h"
#include "navcore/store2/transient_id.h"

namespace navcore {

// Testing is off only for a shared name with fewer than two keywords, and then all_keywords_p
// passes everything.
Name_matcher::Name_matcher(const Name_match_scope* scope, bool per_name, const Obj_id_translator& translator)
    : scope_(scope),
      per_name_(per_name),
      test_(per_name || (scope && scope->keywords && scope->keywords->size() >= 2)),
      translator_(&translator) {
    name_.id = make_next_transient_obj_id();
}

void Name_matcher::bind(const Name_match_scope* scope) {
    scope_ = scope;
    per_name_ = true;
    test_ = true;
}

size_t Name_matcher::keyword_count() const {
    // Counts at most max_keywords keywords, and none without a scope or a keyword list.
    return scope_ && scope_->keywords ? std::min(scope_->keywords->size(), max_keywords) : 0;
}

void Name_matcher::start_name() {
    name_ = Map_hier_name{};
    name_.id = make_next_transient_obj_id();
}

void Name_matcher::match_word_bytes(const uint8_t* bytes, uint32_t length) {
    size_t n = keyword_count();
    for (size_t i = 0; i < n; ++i) {
        const Keyword& k = (*scope_->keywords)[i];
        if (&k == scope_->own) continue;
        // A keyword matches when its encoded text is a byte prefix of the word.
        if (length >= k.encoded_text.size() && std::memcmp(bytes, k.encoded_text.data(), k.encoded_text.size()) == 0)
            flags_[i] |= flag_word;
    }
}

bool Name_matcher::normalized_name(const uint8_t* bytes, uint32_t length) {
    if (per_name_) start_name();
    flags_.fill(0);
    uint32_t prev = bocu1_initial_prev;
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    const uint8_t* word_start = nullptr;
    while (cursor < end) {
        const uint8_t* at = cursor;
        uint32_t cp = bocu1_decode_code_point(prev, cursor, end);
        // Bytes that decode to no code point end a word the way a separator does; a word still
        // open at the end is matched after the loop.
        bool separator = cp == bocu1_no_code_point || is_name_separator(cp);
        if (separator && word_start) {
            match_word_bytes(word_start, uint32_t(at - word_start));
            word_start = nullptr;
        } else if (!separator && !word_start) {
            word_start = at;
        }
    }
    if (word_start) match_word_bytes(word_start, uint32_t(end - word_start));
    return true;
}

bool Name_matcher::word(uint32_t, uint32_t, const uint8_t* bytes, uint32_t length) {
    match_word_bytes(bytes, length);
    return true;
}

bool Name_matcher::tag(uint32_t, uint32_t tag_number) {
    if (!scope_) return true;
    // The slot is capped at 255 before the tag id is built.
    obj_id id = make_integral_obj_id(o_tag, std::min<uint32_t>(scope_->db_slot, 255), tag_number);
    if (id == invalid_obj_id) return true;
    size_t n = keyword_count();
    for (size_t i = 0; i < n; ++i) {
        const Keyword& k = (*scope_->keywords)[i];
        if (&k != scope_->own && k.tag_ids.count(id)) flags_[i] |= flag_tag;
    }
    return true;
}

bool Name_matcher::region(uint32_t, uint32_t region_code) {
    if (!scope_) return true;
    std::pair<uint32_t, uint32_t> key{scope_->db_slot, region_code};
    size_t n = keyword_count();
    for (size_t i = 0; i < n; ++i) {
        const Keyword& k = (*scope_->keywords)[i];
        if (&k != scope_->own && k.region_codes.count(key)) flags_[i] |= flag_region;
    }
    return true;
}

bool Name_matcher::all_keywords_p() const {
    if (!test_) return true;
    const size_t n = keyword_count();
    // The keywords that neither the name's words, tags nor regions account
    // for may only be one house number, which the name's objects judge
    // later: a run of words from one that starts with a digit, with a word
    // of the name outside it ("Lenina 11 корп. 1", "13 Bahnhofstrasse").
    size_t first = n, last = 0;
    for (size_t i = 0; i < n; ++i) {
        const Keyword& k = (*scope_->keywords)[i];
        if (&k == scope_->own || (flags_[i] & (flag_word | flag_tag | flag_region))) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == n) return true;
    // Walks back from the first unaccounted keyword to the nearest keyword with house number
    // forms. A number there passes only with a keyword before it, or with one after the last
    // unaccounted keyword. For "lenina 11 korp 1" with only "lenina" a word, first is 1 and
    // keyword 1 passes; a lone "13" fails.
    for (size_t h = first + 1; h-- > 0;)
        if (!(*scope_->keywords)[h].house_numbers.empty()) return h > 0 || last + 1 < n;
    return false;
}

bool Name_matcher::object(uint32_t, uint32_t tag_number, obj_id hier_obj) {
    if (hier_obj == invalid_obj_id) return true;
    obj_id tag = invalid_obj_id;
    // A tag number of 0xFFFFFFFF, or a missing scope, leaves the object under the invalid tag.
    if (tag_number != 0xFFFFFFFF && scope_)
        tag = translator_->to_global(make_integral_obj_id(o_tag, std::min<uint32_t>(scope_->db_slot, 255), tag_number));
    name_.objects.emplace(tag, hier_obj);
    return true;
}

bool Name_matcher::name_text(const String& text) {
    if (on_name_text) return on_name_text(*this, text);
    name_.value = 0;
    name_.display_name = text;
    name_.normalized_name = normalize_name(text);
    return true;
}

}  // namespace navcore
