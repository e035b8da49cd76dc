/*
 * Builds search keywords and reads keyword index payloads. A Keyword folds ё to е and encodes its
 * search text in BOCU-1, cut to fit keyword_max_encoded_length. It then collects tag ids by prefix
 * and, for each open db slot, scans the parent-keyword B-tree for keys that begin with that
 * encoding, gathering region codes, region objects and hints for the next character. Name
 * normalization drops leading separators, lowercases the text and turns each run of separators
 * into one tab. Keyword_payload holds a header, a name offsets table and name records, either
 * inline or gathered from a linked page chain; read_keyword_index_payload_name decodes one record
 * into a sink.
 */
#include "navcore/store2/keyword_index.h"

#include <utf8.h>

#include <cstring>

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/db_indexes.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/house_number.h"
#include "navcore/store2/obj_page_source.h"
#include "navcore/store2/packed_reader.h"
#include "navcore/store2/path_query.h"
#include "navcore/utf8.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

void append_utf8(String& out, uint32_t cp) {
    char buffer[4];
    // utf8_encode returns the number of bytes it wrote, and four bytes hold any code point.
    out.append(buffer, utf8_encode(cp, buffer));
}

void check(bool ok, const char* text) {
    if (!ok) navcore_assertion_failed(text, __FILE__, __LINE__);
}

// The longest prefix of whole code points of `text` whose BOCU-1 form has at
// most `limit` bytes (the encoding of a prefix is a prefix of the encoding).
size_t fitting_prefix(std::string_view text, size_t limit) {
    // ends[i] is the byte offset just past the first i + 1 code points.
    std::vector<size_t> ends;
    for (auto it = text.begin(); it != text.end();) {
        utf8::next(it, text.end());
        ends.push_back(size_t(it - text.begin()));
    }
    size_t low = 0, high = ends.size();  // ends[low - 1] fits, ends[high] does not
    std::vector<uint8_t> encoded;
    while (low < high) {
        // mid rounds up, so low always moves forward. Example: with five code points of which the
        // first three fit, the search settles at low 3 and returns ends[2].
        size_t mid = (low + high + 1) / 2;
        navcore_Bocu1FromUnicode(text.data(), text.data() + ends[mid - 1], encoded);
        if (encoded.size() <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    // When even the first code point does not fit, the result is 0.
    return low == 0 ? 0 : ends[low - 1];
}

}  // namespace

bool is_name_separator(uint32_t cp) {
    switch (cp) {
        case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        case 0x22: case '#': case 0x27: case '(': case ')': case ',': case '-':
        case '/': case ':': case ';': case '?': case '\\': case 0x2116:
            return true;
        default:
            return false;
    }
}

String fold_separators(std::string_view utf8) {
    String out;
    out.reserve(utf8.size());
    bool in_separators = false;
    for (auto it = utf8.begin(); it != utf8.end();) {
        uint32_t cp = utf8::next(it, utf8.end());
        if (is_name_separator(cp)) {
            // A run of separators becomes a single tab, so "a, b" becomes "a\tb"; separators at
            // the end leave one trailing tab.
            if (!in_separators) out.push_back('\t');
            in_separators = true;
            continue;
        }
        in_separators = false;
        // Code point U+0451 (ё) is stored as U+0435 (е).
        append_utf8(out, cp == 0x451 ? 0x435 : cp);
    }
    return out;
}

String normalize_name(std::string_view utf8) {
    // Walks the whole text first, so that invalid UTF-8 raises before the
    // lowercasing would replace it.
    size_t start = utf8.size();
    for (auto it = utf8.begin(); it != utf8.end();) {
        auto at = it;
        uint32_t cp = utf8::next(it, utf8.end());
        // start becomes the offset of the first code point that is not a separator, so "  Main"
        // becomes "main".
        if (start == utf8.size() && !is_name_separator(cp)) start = size_t(at - utf8.begin());
    }
    // A text made only of separators is kept whole, and it folds to a single tab.
    std::string_view rest = start == utf8.size() ? utf8 : utf8.substr(start);
    return fold_separators(lowercase_name(rest));
}

uint32_t bocu1_state_after(const std::vector<uint8_t>& bytes) {
    uint32_t prev = bocu1_initial_prev;
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = cursor + bytes.size();
    while (cursor < end) bocu1_decode_code_point(prev, cursor, end);
    return prev;
}

uint32_t bocu1_code_point_at(uint32_t state, const uint8_t* at, const uint8_t* end) {
    // 0 stands for "no hint": it is returned at the end of the key, for a byte that ends without a
    // code point, and for a cut character.
    if (at >= end) return 0;
    try {
        uint32_t cp = bocu1_decode_code_point(state, at, end);
        return cp == bocu1_no_code_point ? 0 : cp;
    } catch (const E_bocu1_error&) {
        return 0;  // a key cut inside a character: no hint from it
    }
}

// ---- Keyword ----

void Keyword::set_texts(std::string_view text_in, std::string_view search_unfolded) {
    // Keys, name words and tag keys all carry ё as е; a keyword that kept
    // its ё would start none of them.
    String folded = fold_letter_io(search_unfolded);
    std::string_view search_in = folded;
    navcore_Bocu1FromUnicode(search_in.data(), search_in.data() + search_in.size(), encoded_text);
    if (encoded_text.size() > keyword_max_encoded_length) {
        // Cut before anything is copied into a bound: the search still
        // finds the words that start with what fits.
        size_t keep = fitting_prefix(search_in, keyword_max_encoded_length);
        platform::log_printf("Keyword::Keyword(): keyword of %u bytes cut to %u", unsigned(search_in.size()),
                             unsigned(keep));
        search_in = search_in.substr(0, keep);
        // The display text is cut to at most keep bytes, and within that to the longest prefix
        // whose BOCU-1 form also fits in keep bytes.
        if (text_in.size() > keep) text_in = text_in.substr(0, fitting_prefix(text_in.substr(0, keep), keep));
        navcore_Bocu1FromUnicode(search_in.data(), search_in.data() + search_in.size(), encoded_text);
    }
    text = String(text_in);
    search_text = String(search_in);
}

void Keyword::set_number_flags() {
    // Only a search text that begins with an ASCII digit gets a house number form.
    if (!search_text.empty() && search_text.data()[0] >= '0' && search_text.data()[0] <= '9')
        house_numbers = {normalize_house_number(std::string_view(search_text))};
    for (char c : search_text)
        if (c >= '0' && c <= '9') {
            has_digits = true;
            // The length is measured in bytes: "12" is short, while "1234" and "ул5" (five bytes)
            // are not.
            short_number = search_text.size() < 4;
            // This also drops the hints that the dataset constructor gathered from tags and keys.
            next_chars.clear();  // a number gets no hints
            return;
        }
}

Keyword::Keyword(std::string_view text_in, std::string_view search_in) {
    // When the environment has a dataset, the dataset constructor does all the work, including
    // tags and region data; without one, only the texts and number flags are set.
    Global_dataset* dataset = Env_ref::get().dataset.get();
    if (dataset) {
        *this = Keyword(*dataset, text_in, search_in);
        return;
    }
    set_texts(text_in, search_in);
    set_number_flags();
}

Keyword::Keyword(Global_dataset& dataset, std::string_view text_in, std::string_view search_in) {
    set_texts(text_in, search_in);
    // The prefix lookup also adds to next_chars.
    tag_ids = dataset.find_tags_by_prefix(std::string_view(search_text), &next_chars);
    uint32_t state = bocu1_state_after(encoded_text);
    for (uint32_t db : open_db_slots(dataset.pager())) scan_parent_keywords(dataset, db, state);
    set_number_flags();
}

void Keyword::scan_parent_keywords(Global_dataset& dataset, uint32_t db, uint32_t decoder_state) {
    // The db slot index must fit in eight bits.
    check(db < 256, "(db_slot_index < 256 || db_slot_index == invalid_db_slot_index) && page_index < (1 << 24)");
    Shared_ptr<Db_indexes> indexes = dataset.db_indexes(db);
    // A db without a parent-keyword tree adds nothing.
    if (!indexes->parent_keyword_btree_available()) return;
    // A handle of this scan's own: its pins are released here whatever
    // other searches hold on the same tree.
    Gist_index tree(&dataset.pager());
    tree.open("", Store2_pager::default_parent_keyword_btree_root_page_index, &bt_str_ext);
    tree.set_db(db);
    // The query works on the raw BOCU-1 bytes, so key order and prefixes follow the encoding.
    Bt_query query = Bt_query::prefix(
        std::string_view(reinterpret_cast<const char*>(encoded_text.data()), encoded_text.size()));
    Gist_cursor cursor;
    int taken = 0;
    try {
        check(tree.fetch_init(cursor, query, 0, 0) == RCOK, "gist_index->fetch_init(gist_cursor, bt_query.get(), 0, 0) == RCOK");
        for (;;) {
            const uint8_t* key = nullptr;
            const uint8_t* data = nullptr;
            uint32_t klen = 0, dlen = 0;
            bool eof = false;
            check(tree.fetch_buf(cursor, key, klen, data, dlen, eof) == RCOK,
                  "gist_index->fetch_buf(gist_cursor, &key, klen, &data, dlen, eof) == RCOK");
            if (eof) break;
            check(klen > 0, "eof || klen > 0");
            // The last byte of each key is left out of the comparison.
            size_t n = std::min<size_t>(encoded_text.size(), klen - 1);
            // The scan stops at the first key that is shorter than the keyword or differs from it
            // in its first bytes.
            if (n < encoded_text.size() || std::memcmp(key, encoded_text.data(), n) != 0) break;
            Packed_reader reader(data, dlen, make_page_id(db, 1));
            uint32_t code = 0;
            obj_id region = invalid_obj_id;
            check(read_parent_keyword_index_payload(reader, code, region),
                  "reader.read_parent_keyword_index_payload(region_code, region_hier_obj_id)");
            // Each matching key adds its region code under this db.
            region_codes.emplace(db, code);
            if (region != invalid_obj_id) region_hier_obj_ids.insert(region);
            // When a key is longer than the keyword, its next code point becomes a hint: keyword
            // "гаг" with key "гагарина" adds "а".
            if (klen - 1 > encoded_text.size()) {
                uint32_t cp = bocu1_code_point_at(decoder_state, key + encoded_text.size(), key + klen - 1);
                if (cp) next_chars.insert(cp);
            }
            ++taken;
        }
    } catch (...) {
        cursor.close();
        tree.unpin_pages();
        throw;
    }
    platform::log_printf("Keyword::Keyword(%s): eof, retrieved %d items", search_text.c_str(), taken);
    cursor.close();
    tree.unpin_pages();
}

bool Keyword::starts_text(std::string_view name) const {
    String n = normalize_name(name);
    // The name is normalized just like the search text, so "Гагарина, улица" starts with "гаг".
    return n.size() >= search_text.size() && std::memcmp(n.data(), search_text.data(), search_text.size()) == 0;
}

// ---- payloads ----

bool read_parent_keyword_index_payload(Packed_reader& reader, uint32_t& region_code, obj_id& region_hier_obj_id) {
    return reader.read_varint(region_code) && reader.read_hier_obj_id(region_hier_obj_id);
}

bool read_keyword_index_payload_name(Packed_reader& reader, uint32_t db_slot, Keyword_payload_sink& sink) {
    std::array<uint8_t, keyword_index_payload_max_string_length> buffer;
    uint32_t length = 0;
    // Longer strings than the writer ever writes are damage: the record fails.
    if (!reader.read_u16(length) || length > keyword_index_payload_max_string_length) return false;
    if (!reader.read_bytes(buffer.data(), length)) return false;
    if (!sink.normalized_name(buffer.data(), length)) return false;

    uint32_t count = 0;
    if (!reader.read_varint(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0, word_length = 0;
        if (!reader.read_varint(value) || !reader.read_varint(word_length)) return false;
        // Word lengths get the same bound as the name.
        if (word_length > keyword_index_payload_max_string_length) return false;
        if (!reader.read_bytes(buffer.data(), word_length)) return false;
        if (!sink.word(i, value, buffer.data(), word_length)) return false;
    }
    uint32_t tag_count = 0;
    if (!reader.read_varint(tag_count)) return false;
    for (uint32_t j = 0; j < tag_count; ++j) {
        uint32_t tag = 0;
        if (!reader.read_varint(tag) || !sink.tag(j, tag)) return false;
    }
    if (!reader.read_varint(count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t code = 0;
        if (!reader.read_varint(code) || !sink.region(k, code)) return false;
    }
    // A sink that needs only the name, words, tags and regions stops here, before the objects and
    // the text.
    if (!sink.wants_rest()) return true;

    uint32_t spare = 0;
    // This value is read and never used.
    if (!reader.read_varint(spare)) return false;
    uint32_t m = 0;
    // The objects are grouped by tag, in the same tag order as above; m numbers the objects across
    // all tags.
    for (uint32_t j = 0; j < tag_count; ++j) {
        uint32_t tag = 0, objects = 0;
        if (!reader.read_varint(tag) || !reader.read_varint(objects)) return false;
        for (uint32_t o = 0; o < objects; ++o) {
            Page_id page;
            uint32_t offset = 0;
            if (!reader.read_item_ptr(page, offset)) return false;
            // Invalid pointers are skipped and take no index.
            if (page == invalid_page_id) continue;
            // Only the page index is taken from the pointer; the db slot is this payload's own.
            obj_id id = make_record_obj_id(o_hier_obj, make_page_id(db_slot, page_id_page_index(page)), offset, 0);
            if (!sink.object(m++, tag, id)) return false;
        }
    }
    uint32_t text_length = 0;
    String text;
    if (!reader.read_varint(text_length) || !reader.read_bocu1_text(text_length, text)) return false;
    return sink.name_text(text);
}

void Keyword_payload::set_damaged(const char* why) {
    damage_ = why;
    // A damaged payload reads as empty: with count_ 0, read_names visits nothing and returns true.
    count_ = 0;
    group_ = false;
    bytes_.clear();
}

Keyword_payload::Keyword_payload(Store2_pager& pager, uint32_t db_slot, const uint8_t* data, uint32_t dlen)
    : db_slot_(db_slot) {
    Packed_reader reader(data, dlen, make_page_id(db_slot, 1));
    // The first four bytes hold the header: a name count, flags, and for a linked payload its
    // length.
    if (dlen < 4) {
        set_damaged("payload shorter than its header");
        return;
    }
    uint32_t header = load_u32le(data);
    if (header & keyword_payload_linked_flag) {
        linked_ = true;
        Page_id page = invalid_page_id;
        uint32_t offset = 0;
        // After the four header bytes comes the pointer to the first record of the chain.
        if (!reader.skip(4) || !reader.read_item_ptr(page, offset) || page == invalid_page_id) {
            set_damaged("bad link to the linked payload");
            return;
        }
        uint32_t length = header & keyword_payload_count_mask;
        // Gathered as the chain yields it: a damaged length ends as a short
        // read instead of a large allocation. The chain's pages must be
        // hierarchy pages, and the record must start inside the first.
        Obj_page_source source(pager, make_page_id(db_slot, page_id_page_index(page)), offset, 0,
                               Record_window::hierarchy);
        Packed_reader linked_reader(&source);
        uint8_t chunk[4096];
        for (uint32_t done = 0; done < length;) {
            uint32_t n = std::min<uint32_t>(sizeof chunk, length - done);
            if (!linked_reader.read_bytes(chunk, n)) {
                set_damaged("linked payload cut short");
                return;
            }
            bytes_.insert(bytes_.end(), chunk, chunk + n);
            done += n;
        }
        if (bytes_.size() < 4) {
            set_damaged("linked payload shorter than its header");
            return;
        }
        // The gathered bytes begin with their own header, which supplies the count and the group
        // flag.
        header = load_u32le(bytes_.data());
    } else {
        bytes_.assign(data, data + dlen);
    }
    count_ = header & keyword_payload_count_mask;
    group_ = (header & keyword_payload_group_flag) != 0;
    // The offsets table must lie inside the payload.
    if (uint64_t(count_) * 4 + 4 > bytes_.size()) set_damaged("name offsets beyond the payload");
}

uint32_t Keyword_payload::name_offset(uint32_t index) const {
    uint32_t offset = load_u32le(bytes_.data() + 4 + 4 * size_t(index));
    // An offset at or past the end becomes UINT32_MAX, which name_record treats as no record.
    return offset < bytes_.size() ? offset : UINT32_MAX;
}

std::pair<const uint8_t*, uint32_t> Keyword_payload::name_record(uint32_t index) const {
    check(index < count_, "index < name_count");
    uint32_t begin = name_offset(index);
    // Example: offsets 16 and 40 in a 60-byte payload give record 0 as bytes 16 to 40, and record
    // 1 as bytes 40 to 60.
    uint32_t end = index + 1 < count_ ? name_offset(index + 1) : uint32_t(bytes_.size());
    // Offsets that are out of range or out of order yield no record, and read_name then fails.
    if (begin == UINT32_MAX || end == UINT32_MAX || begin > end) return {nullptr, 0};
    return {bytes_.data() + begin, end - begin};
}

bool Keyword_payload::read_name(uint32_t index, Keyword_payload_sink& sink) const {
    auto [data, size] = name_record(index);
    if (!data) return false;
    Packed_reader reader(data, size, make_page_id(db_slot_, 1));
    return read_keyword_index_payload_name(reader, db_slot_, sink);
}

bool Keyword_payload::read_names(Keyword_payload_sink& sink) const {
    for (uint32_t i = 0; i < count_; ++i)
        if (!read_name(i, sink)) return false;
    return true;
}

}  // namespace navcore
