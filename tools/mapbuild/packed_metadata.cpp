/*
 * Turns a Vocabulary into bytes with Packed_writer and lays those bytes across a chain of
 * packed-metadata pages in a Db_image. Encoding writes the language flag and the section counts
 * first, then languages (only when flagged), layers, name classes and tags, using varints and
 * BOCU-1 strings. Writing copies the bytes into the fixed first page and appends further pages as
 * long as bytes remain. Each page is linked to the next through its next-page field.
 */
#include "mapbuild/packed_metadata.h"

#include <algorithm>
#include <cstring>

#include "mapbuild/packed_writer.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/map_block.h"

namespace mapbuild {

std::vector<uint8_t> encode_packed_metadata(const Vocabulary& v) {
    Packed_writer w;
    w.put_varint(v.with_languages ? 1 : 0);
    if (v.with_languages) w.put_varint(uint32_t(v.languages.size()));
    w.put_varint(uint32_t(v.layers.size()));
    w.put_varint(uint32_t(v.nameclasses.size()));
    w.put_varint(uint32_t(v.tags.size()));
    // When with_languages is false, neither the language count nor any language record is written,
    // matching the 0 flag.
    if (v.with_languages)
        for (const auto& l : v.languages) {
            w.put_varint(l.index);
            w.put_string(l.name);
        }
    for (const auto& l : v.layers) {
        w.put_varint(l.index);
        w.put_varint(l.type);
        w.put_string(l.name);
    }
    for (const auto& c : v.nameclasses) {
        w.put_varint(c.index);
        w.put_varint(0);  // reserved
        w.put_string(c.name);
        w.put_varint(uint32_t(c.texts.size()));
        for (const auto& set : c.texts) {
            // No count precedes the texts, since every Text_set has exactly five; the reader must
            // take five strings.
            w.put_varint(set.language);
            for (const std::string& text : set.texts) w.put_string(text);
        }
    }
    for (const auto& t : v.tags) {
        w.put_varint(t.index);
        w.put_varint(t.flags);
        w.put_string(t.name);
        // All three counts come before any of their contents.
        w.put_varint(uint32_t(t.display_names.size()));
        w.put_varint(uint32_t(t.texts.size()));
        w.put_varint(uint32_t(t.layers.size()));
        for (const auto& d : t.display_names) {
            w.put_varint(d.language);
            w.put_string(d.text);
        }
        for (const std::string& text : t.texts) w.put_string(text);
        for (uint32_t layer : t.layers) w.put_varint(layer);
    }
    return w.bytes();
}

std::vector<uint32_t> write_packed_metadata(Db_image& image, const std::vector<uint8_t>& bytes) {
    using navcore::Hier_page_fmt;
    const uint32_t first = navcore::packed_metadata_page_index;
    const uint32_t room = image.page_size() - Hier_page_fmt::data_offset;
    std::vector<uint32_t> pages{first};
    size_t done = 0;
    for (;;) {
        uint32_t index = pages.back();
        uint8_t* page = image.page(index);
        // Clears everything after the page header, so the unused tail and the next-page field are
        // zero; the last page of the chain is therefore left unlinked.
        std::memset(page + navcore::Store2_page::header_size, 0, image.page_size() - navcore::Store2_page::header_size);
        // Each page takes at most `room` bytes; bytes worth 2.5 pages of room fill three pages.
        // With no bytes at all, the first page is still cleared and tagged, and the result is just
        // {first}.
        size_t take = std::min<size_t>(bytes.size() - done, room);
        if (take) std::memcpy(page + Hier_page_fmt::data_offset, bytes.data() + done, take);
        done += take;
        image.set_page_kind(index, navcore::Store2_page::tag_packed_metadata);
        if (done == bytes.size()) break;
        // A page is appended only when bytes remain, and its reference goes into the page just
        // filled.
        uint32_t next = image.append_page();
        navcore::store_u32le(image.page(index) + Hier_page_fmt::next_page_offset,
                             navcore::make_page_ref(navcore::default_ext_db_index, next));
        pages.push_back(next);
    }
    return pages;
}

}  // namespace mapbuild
