#pragma once
// The keyword index of a map database: two B-trees over zero-terminated
// BOCU-1 words (bt_str_ext). The keyword tree maps every word of every
// hierarchy name to the name records that hold the word; the parent keyword
// tree maps every word of a region's name to the region's code and object.
// docs/map-format.md has the payload layouts.
//
// Names and keywords are compared in their normalised form: words in lower
// case separated by single TABs. Since a control character resets the
// BOCU-1 state, a word's bytes are the same inside a normalised name and on
// their own, so word prefixes compare as byte strings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;
class Packed_reader;
class Store2_pager;

// Longest normalised name or word form in a name record.
constexpr std::uint32_t keyword_index_payload_max_string_length = 1024;
// Search bounds are held in buffers of this size (the key and its zero).
constexpr std::size_t keyword_bound_buffer_size = 4070;
constexpr std::size_t keyword_max_encoded_length = keyword_bound_buffer_size - 1;

// Keyword payload header bits.
constexpr std::uint32_t keyword_payload_count_mask = 0xFFFFFF;
constexpr std::uint32_t keyword_payload_group_flag = 1u << 24;
constexpr std::uint32_t keyword_payload_linked_flag = 1u << 25;

// Space-class code points below 127 and " # ' ( ) , - / : ; ? \ and U+2116.
bool is_name_separator(std::uint32_t cp);

// Runs of separators become one TAB (also at the start and the end), and
// U+0451 becomes U+0435. Invalid UTF-8 raises the UTF-8 library's
// exceptions.
String fold_separators(std::string_view utf8);
// Leading separators dropped (unless there is nothing else), lowercased,
// then folded.
String normalize_name(std::string_view utf8);

// The BOCU-1 decoder state after decoding `bytes` from the initial state.
std::uint32_t bocu1_state_after(const std::vector<std::uint8_t>& bytes);
// The code point at `at` in a key, decoded from a copy of `state`; 0 when
// the bytes there are not a whole code point.
std::uint32_t bocu1_code_point_at(std::uint32_t state, const std::uint8_t* at, const std::uint8_t* end);

// One word of a search text, with everything that lets a name satisfy it
// other than its own words.
struct Keyword {
    Keyword() = default;
    // Reads the dataset's tags and the parent keyword trees of its open
    // databases. The search text is kept with ё folded to е, the form map
    // names are indexed in. A keyword whose BOCU-1 form would not fit the
    // search bounds is cut to the longest prefix of whole code points that
    // does.
    Keyword(Global_dataset& dataset, std::string_view text, std::string_view search_text);
    // The same over the calling thread's environment (no dataset: only the
    // texts and the number flags).
    Keyword(std::string_view text, std::string_view search_text);

    // Whether normalize_name(text) begins with search_text.
    bool starts_text(std::string_view text) const;

    String text;
    String search_text;  // lowercased by the caller, ё folded to е here
    std::vector<std::uint8_t> encoded_text;
    std::unordered_set<obj_id, Obj_id_hash> tag_ids;
    std::set<std::uint32_t> next_chars;
    std::set<std::pair<std::uint32_t, std::uint32_t>> region_codes;  // (db slot, region code)
    std::unordered_set<obj_id, Obj_id_hash> region_hier_obj_ids;
    bool has_digits = false;
    bool short_number = false;
    // For a word that starts with a digit: the house numbers it may begin,
    // in normal form (normalize_house_number): through this word alone,
    // through one more word of the query, and so on, the last through the
    // rest of the text ("11 корп. 1": "11", "11к", "11к1"). A query's parse
    // fills them all; a keyword made on its own holds the first.
    std::vector<String> house_numbers;

private:
    void set_texts(std::string_view text, std::string_view search_text);
    void set_number_flags();
    void scan_parent_keywords(Global_dataset& dataset, std::uint32_t db_slot, std::uint32_t decoder_state);
};

// Parent keyword payload: varint region code, item pointer of the region.
bool read_parent_keyword_index_payload(Packed_reader& reader, std::uint32_t& region_code, obj_id& region_hier_obj_id);

// Receives the fields of one name record in order; a step that answers
// false stops the reader.
class Keyword_payload_sink {
public:
    virtual ~Keyword_payload_sink() = default;
    virtual bool normalized_name(const std::uint8_t* bytes, std::uint32_t length) = 0;
    virtual bool word(std::uint32_t index, std::uint32_t value, const std::uint8_t* bytes, std::uint32_t length) = 0;
    virtual bool tag(std::uint32_t index, std::uint32_t tag_number) = 0;
    virtual bool region(std::uint32_t index, std::uint32_t region_code) = 0;
    // Whether the objects and the display text are wanted.
    virtual bool wants_rest() = 0;
    virtual bool object(std::uint32_t index, std::uint32_t tag_number, obj_id hier_obj) = 0;
    virtual bool name_text(const String& text) = 0;
};

// One name record. Strings longer than the payload limit fail
// "normalized_name_length <= keyword_index_payload_max_string_length" or
// "keyword_length <= ..."; object pointers name objects of `db_slot`.
bool read_keyword_index_payload_name(Packed_reader& reader, std::uint32_t db_slot, Keyword_payload_sink& sink);

// A keyword tree entry's payload in its unlinked form, owned: the linked
// form is followed through the hierarchy pages of its database first.
class Keyword_payload {
public:
    // A payload that fails the format checks (too short, an offsets table
    // beyond it, a linked payload that cannot be read) is damaged: it holds
    // no names, and the reason is kept for the caller's log.
    Keyword_payload(Store2_pager& pager, std::uint32_t db_slot, const std::uint8_t* data, std::uint32_t dlen);

    bool damaged() const { return damage_ != nullptr; }
    const char* damage() const { return damage_ ? damage_ : ""; }
    std::uint32_t name_count() const { return count_; }
    bool group() const { return group_; }
    bool linked() const { return linked_; }
    // Name record i: its bytes inside the payload; {nullptr, 0} when its
    // offsets are damaged.
    std::pair<const std::uint8_t*, std::uint32_t> name_record(std::uint32_t index) const;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint32_t db_slot() const { return db_slot_; }

    // Reads every name record in order into the sink; false when one fails
    // (a damaged record among them).
    bool read_names(Keyword_payload_sink& sink) const;
    bool read_name(std::uint32_t index, Keyword_payload_sink& sink) const;

private:
    // UINT32_MAX when the offset lies outside the payload.
    std::uint32_t name_offset(std::uint32_t index) const;
    void set_damaged(const char* why);

    std::vector<std::uint8_t> bytes_;
    std::uint32_t db_slot_;
    std::uint32_t count_ = 0;
    bool group_ = false;
    bool linked_ = false;
    const char* damage_ = nullptr;
};

}  // namespace navcore
