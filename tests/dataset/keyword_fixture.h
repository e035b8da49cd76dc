/*
 * Reads keyword trees back for tests. keyword_entries encodes a UTF-8 prefix with bocu, runs a
 * prefix query on the Gist tree at a given root page for one database slot, and collects each
 * entry whose key starts with that prefix. For the default keyword tree, it also decodes each
 * payload through Recording_sink to get the name texts and the group and linked flags. Entries
 * from any other root keep only their key. Pages pinned by the walk are unpinned before it
 * returns.
 */
#pragma once
// Reading keyword trees back in tests: every entry whose word starts with a
// prefix, with the display texts of its name records.
#include <string>
#include <string_view>
#include <vector>

#include "navcore/assert.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/store_pager.h"

namespace navtest {

inline std::vector<uint8_t> bocu(std::string_view utf8) {
    std::vector<uint8_t> out;
    navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), out);
    return out;
}

// Keeps every field of the records it reads.
struct Recording_sink : navcore::Keyword_payload_sink {
    std::vector<std::string> texts;
    std::vector<uint32_t> tags, regions;
    std::vector<navcore::obj_id> objects;
    bool normalized_name(const uint8_t*, uint32_t) override { return true; }
    bool word(uint32_t, uint32_t, const uint8_t*, uint32_t) override { return true; }
    bool tag(uint32_t, uint32_t t) override { tags.push_back(t); return true; }
    bool region(uint32_t, uint32_t c) override { regions.push_back(c); return true; }
    bool wants_rest() override { return true; }
    bool object(uint32_t, uint32_t, navcore::obj_id o) override { objects.push_back(o); return true; }
    bool name_text(const navcore::String& text) override { texts.emplace_back(text.c_str()); return true; }
};

struct Keyword_entry {
    std::string key;  // UTF-8
    std::vector<std::string> names;
    bool group = false;
    bool linked = false;
};

// root defaults to the keyword tree; passing the parent keyword tree's root yields keys without
// names or flags.
inline std::vector<Keyword_entry> keyword_entries(navcore::Store2_pager& pager, uint32_t slot, std::string_view prefix,
                                                  uint32_t root = navcore::Store2_pager::default_keyword_btree_root_page_index) {
    using namespace navcore;
    std::vector<uint8_t> p = bocu(prefix);
    Gist_index tree(&pager);
    tree.open("", root, &bt_str_ext);
    tree.set_db(slot);
    Bt_query q = Bt_query::prefix(std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
    Gist_cursor cursor;
    NAVCORE_ASSERT(tree.fetch_init(cursor, q) == RCOK);
    std::vector<Keyword_entry> out;
    for (;;) {
        const uint8_t *key, *data;
        uint32_t klen, dlen;
        bool eof = false;
        NAVCORE_ASSERT(tree.fetch_buf(cursor, key, klen, data, dlen, eof) == RCOK);
        // Each stored key is compared without its last byte, so klen - 1 is the encoded word's
        // length. The loop ends at eof or at the first key that doesn't start with the prefix
        // bytes.
        if (eof || klen - 1 < p.size() || std::memcmp(key, p.data(), p.size()) != 0) break;
        Keyword_entry e;
        String k;
        // Decodes the key without that last byte, so e.key is the plain UTF-8 word, for example
        // "oakland".
        bocu1_to_utf8(key, key + klen - 1, k);
        e.key = k.c_str();
        if (root == Store2_pager::default_keyword_btree_root_page_index) {
            // Keyword_payload is given the pager and slot as well as the bytes, because a linked
            // payload (see e.linked) lives in other pages of the same database.
            Keyword_payload payload(pager, slot, data, dlen);
            Recording_sink sink;
            NAVCORE_ASSERT(payload.read_names(sink));
            e.names = sink.texts;
            e.group = payload.group();
            e.linked = payload.linked();
        }
        out.push_back(e);
    }
    // Unpinning here keeps the pager's pin count where the caller left it once the cursor is done.
    tree.unpin_pages();
    return out;
}

}  // namespace navtest
