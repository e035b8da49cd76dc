/*
 * Builds the keyword search index of a map image. Every distinct name of a present object becomes
 * one packed record. Each word of the name, plus the category words of its objects' tags, keys a
 * B-tree entry whose payload lists the records of all names holding that key, with region names
 * and other names in separate entries. A payload over the inline limit goes into a chain of linked
 * pages, and its entry points into that chain. A second B-tree maps the words of region names to
 * their region code and place. run fixes the order: regions are numbered before names are
 * collected and records built, and linked pages are appended before either tree appends its nodes.
 */
#include "mapbuild/keyword_index_builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/packed_writer.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/store_pager.h"

namespace mapbuild {
namespace {

using Bytes = std::vector<uint8_t>;

// The page kind given to the linked payload pages.
constexpr uint32_t hier_page_tag = 4;

// Index keys and stored names are BOCU-1 bytes, converted from UTF-8.
Bytes bocu1(const std::string& utf8) {
    Bytes out;
    navcore::navcore_Bocu1FromUnicode(utf8.data(), utf8.data() + utf8.size(), out);
    return out;
}

// normalize_name separates words with tabs, and empty pieces are dropped: "a", tab, tab, "b" gives
// "a" and "b". A name with no words is skipped wherever this is used.
std::vector<std::string> words_of(const std::string& text) {
    navcore::String normal = navcore::normalize_name(text);
    std::vector<std::string> words;
    std::string word;
    for (char c : normal) {
        if (c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Stores the value in 4 bytes, low byte first.
void put_u32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One distinct name text. Language and class come from the first object that carries the name,
// objects lists every object carrying it once, and region is set when any of those objects is a
// region.
struct Name_build {
    std::string text;
    uint32_t language = no_number;
    uint32_t name_class = no_number;
    std::vector<int> objects;
    bool region = false;
};

class Builder {
public:
    Builder(Db_image& image, const Map_content& content, const Written_map& written, const Vocabulary& vocabulary,
            const Keyword_build_options& options)
        : image_(image), content_(content), written_(written), vocabulary_(vocabulary), options_(options) {}

    Keyword_index_info run() {
        // For each tag that keys names, the first word of each of its display names becomes an
        // extra key. Names of objects with that tag can then be found by the category word.
        for (uint32_t t : options_.name_keying_tags)
            for (const auto& tag : vocabulary_.tags) {
                if (tag.index != t) continue;
                for (const auto& d : tag.display_names) {
                    std::vector<std::string> words = words_of(d.text);
                    if (!words.empty()) tag_keys_[t].insert(bocu1(words.front()));
                }
            }
        find_regions();
        collect_names();
        // Each key maps to two lists: region names first and the other names second. Records are
        // built once per name and looked up by pointer. This works because the nodes of names_ do
        // not move.
        std::map<Bytes, std::pair<std::vector<const Name_build*>, std::vector<const Name_build*>>> by_word;
        std::map<const Name_build*, Bytes> records;
        for (const auto& [text, name] : names_) {
            records[&name] = name_record(name);
            // The set removes duplicate keys, so a name appears at most once in each key's list
            // even when a word repeats or matches a category word.
            std::set<Bytes> keys;
            for (const std::string& w : words_of(text)) keys.insert(bocu1(w));
            for (const Bytes& key : tag_keys(name)) keys.insert(key);
            for (const Bytes& key : keys) (name.region ? by_word[key].first : by_word[key].second).push_back(&name);
        }
        std::vector<Gist_leaf_entry> entries;
        for (const auto& [key, lists] : by_word) {
            // A key can yield two entries with the same key bytes: the region group and the
            // ordinary names.
            if (!lists.first.empty()) entries.push_back(entry(key, lists.first, records, true));
            if (!lists.second.empty()) entries.push_back(entry(key, lists.second, records, false));
        }
        // This runs before build_btree, because the linked pages must get the page indices that
        // entry already wrote into the item pointers.
        write_linked_pages();
        info_.names = uint32_t(names_.size());
        info_.keyword_entries = uint32_t(entries.size());
        build_btree(image_, navcore::Store2_pager::default_keyword_btree_root_page_index, navcore::bt_str_ext,
                    std::move(entries));
        build_parent_tree();
        return info_;
    }

private:
    void find_regions() {
        // An object counts as a region when some object names it as a valid parent. Codes run from
        // 1 in object order, and 0 means not a region. For example, with parents 1 and 3 among
        // objects 0 to 3, the codes are 0, 1, 0, 2, and regions is 2.
        region_codes_.assign(content_.hier_objs.size(), 0);
        for (const Hier_obj_spec& obj : content_.hier_objs)
            for (const Parent_spec& p : obj.parents)
                if (p.hier_obj >= 0 && size_t(p.hier_obj) < content_.hier_objs.size()) region_codes_[size_t(p.hier_obj)] = 1;
        uint32_t code = 0;
        for (uint32_t& c : region_codes_)
            if (c) c = ++code;
        info_.regions = code;
    }

    // Codes of the regions above an object (each once; loops end).
    std::set<uint32_t> regions_above(int obj) const {
        std::set<uint32_t> codes;
        // The object itself starts out as seen, so a parent loop back to it is neither followed
        // nor counted. Out-of-range parent indices are skipped.
        std::set<int> seen{obj};
        std::vector<int> stack{obj};
        while (!stack.empty()) {
            int o = stack.back();
            stack.pop_back();
            for (const Parent_spec& p : content_.hier_objs[size_t(o)].parents) {
                if (p.hier_obj < 0 || size_t(p.hier_obj) >= content_.hier_objs.size() || !seen.insert(p.hier_obj).second)
                    continue;
                if (region_codes_[size_t(p.hier_obj)]) codes.insert(region_codes_[size_t(p.hier_obj)]);
                stack.push_back(p.hier_obj);
            }
        }
        return codes;
    }

    // The category words that lead to a name as well as its own words.
    std::set<Bytes> tag_keys(const Name_build& name) const {
        std::set<Bytes> keys;
        // With no keying tags there is nothing to add, so the object tags are not scanned.
        if (tag_keys_.empty()) return keys;
        for (int o : name.objects)
            for (uint32_t t : content_.hier_objs[size_t(o)].tags) {
                auto it = tag_keys_.find(t);
                if (it != tag_keys_.end()) keys.insert(it->second.begin(), it->second.end());
            }
        return keys;
    }

    void collect_names() {
        for (size_t i = 0; i < content_.hier_objs.size(); ++i) {
            const Hier_obj_spec& obj = content_.hier_objs[i];
            // Objects that are not present are left out of the names and the parent tree. Names
            // are merged by exact text across objects.
            if (!obj.present) continue;
            for (const Name_spec& n : obj.names) {
                if (words_of(n.text).empty()) continue;
                Name_build& name = names_[n.text];
                if (name.objects.empty()) {
                    name.text = n.text;
                    name.language = n.language;
                    name.name_class = n.name_class;
                }
                // Objects are visited in increasing order, so checking the last one is enough to
                // list each object once when it repeats a name.
                if (name.objects.empty() || name.objects.back() != int(i)) name.objects.push_back(int(i));
                name.region = name.region || region_codes_[i] != 0;
            }
        }
    }

    std::pair<uint32_t, uint32_t> place(int obj) const {
        // This throws when the object has no written place.
        const Written_place& p = written_.hier_objs.at(size_t(obj));
        return {p.page_index, p.page_offset};
    }

    // Collects the words of the four texts of the name's class in the name's language, each word
    // once and in first-seen order.
    std::vector<std::string> status_words(const Name_build& name) const {
        std::set<std::string> seen;
        std::vector<std::string> out;
        for (const auto& nc : vocabulary_.nameclasses) {
            if (nc.index != name.name_class) continue;
            for (const auto& set : nc.texts) {
                if (set.language != name.language) continue;
                for (int t = 0; t < 4; ++t)
                    for (const std::string& w : words_of(set.texts[size_t(t)]))
                        if (seen.insert(w).second) out.push_back(w);
            }
        }
        return out;
    }

    // Record layout: the normalized name with a 16-bit length; the status forms, each as a 0, a
    // length and bytes; the list of tags; the region codes of all ancestors, in ascending order; a
    // 0; then for each tag group its tag, its object count and the objects' item pointers; and
    // last the name text.
    Bytes name_record(const Name_build& name) const {
        Packed_writer w;
        Bytes normal = bocu1(std::string(navcore::normalize_name(name.text)));
        if (normal.size() > navcore::keyword_index_payload_max_string_length)
            throw std::invalid_argument("keyword index: name too long: " + name.text.substr(0, 64));
        w.put_u16(uint32_t(normal.size()));
        w.put_bytes(normal.data(), normal.size());
        std::vector<std::string> forms = status_words(name);
        w.put_varint(uint32_t(forms.size()));
        for (const std::string& f : forms) {
            Bytes b = bocu1(f);
            w.put_varint(0);
            w.put_varint(uint32_t(b.size()));
            w.put_bytes(b.data(), b.size());
        }
        // Tag groups in tag order, objects without tags last.
        std::map<uint32_t, std::vector<int>> groups;
        std::set<uint32_t> regions;
        for (int o : name.objects) {
            const Hier_obj_spec& obj = content_.hier_objs[size_t(o)];
            if (obj.tags.empty()) groups[no_number].push_back(o);
            // The set keeps an object from entering the same tag group twice when its tag list
            // repeats a tag.
            for (uint32_t t : std::set<uint32_t>(obj.tags.begin(), obj.tags.end())) groups[t].push_back(o);
            for (uint32_t c : regions_above(o)) regions.insert(c);
        }
        w.put_varint(uint32_t(groups.size()));
        for (const auto& g : groups) w.put_varint(g.first);
        w.put_varint(uint32_t(regions.size()));
        for (uint32_t c : regions) w.put_varint(c);
        w.put_varint(0);
        for (const auto& [tag, objects] : groups) {
            w.put_varint(tag);
            w.put_varint(uint32_t(objects.size()));
            for (int o : objects) {
                auto [page, offset] = place(o);
                w.put_item_ptr(page, offset);
            }
        }
        w.put_string(name.text);
        return w.bytes();
    }

    Gist_leaf_entry entry(const Bytes& key, const std::vector<const Name_build*>& names,
                          const std::map<const Name_build*, Bytes>& records, bool group) {
        // Payload layout: count and flags in 4 bytes, then one 4-byte offset per name measured
        // from the payload start, then the records. For example, two records of 30 and 50 bytes
        // get offsets 12 and 42, and the payload is 92 bytes long.
        Bytes payload;
        uint32_t flags = group ? navcore::keyword_payload_group_flag : 0;
        if (names.size() > navcore::keyword_payload_count_mask) throw std::invalid_argument("keyword index: too many names");
        put_u32(payload, uint32_t(names.size()) | flags);
        uint32_t at = 4 + 4 * uint32_t(names.size());
        for (const Name_build* n : names) {
            put_u32(payload, at);
            at += uint32_t(records.at(n).size());
        }
        for (const Name_build* n : names) payload.insert(payload.end(), records.at(n).begin(), records.at(n).end());
        Gist_leaf_entry e;
        e.key = key;
        // A 0 byte ends the key.
        e.key.push_back(0);
        if (group) ++info_.group_entries;
        if (payload.size() <= options_.max_inline_payload) {
            e.data = std::move(payload);
            return e;
        }
        // The linked form stores the payload size in the same word as the flags, so the size must
        // stay within the count mask.
        if (payload.size() > navcore::keyword_payload_count_mask)
            throw std::invalid_argument("keyword index: payload too large");
        ++info_.linked_entries;
        put_u32(e.data, uint32_t(payload.size()) | flags | navcore::keyword_payload_linked_flag);
        // The linked pages are appended right after the pages written so
        // far, as one stream over their data areas.
        uint64_t stream_at = linked_.size();
        Packed_writer w;
        w.put_item_ptr(first_linked_page_ + uint32_t(stream_at / area()), uint32_t(stream_at % area()));
        e.data.insert(e.data.end(), w.bytes().begin(), w.bytes().end());
        linked_.insert(linked_.end(), payload.begin(), payload.end());
        return e;
    }

    // The bytes each linked page carries after its header.
    uint32_t area() const { return image_.page_size() - navcore::Hier_page_fmt::data_offset; }

    void write_linked_pages() {
        size_t count = (linked_.size() + area() - 1) / area();
        for (size_t i = 0; i < count; ++i) {
            uint32_t index = image_.append_page();
            // The item pointers were computed from first_linked_page_, so a page appended at any
            // other index would leave them pointing wrongly.
            if (index != first_linked_page_ + i) throw std::logic_error("keyword index: linked pages moved");
            uint8_t* data = image_.page(index);
            image_.set_page_kind(index, hier_page_tag);
            // Each page links to the next one, and the last page stores 0.
            navcore::store_u32le(data + navcore::Hier_page_fmt::next_page_offset,
                                 i + 1 < count ? navcore::make_page_ref(navcore::default_ext_db_index, index + 1) : 0);
            size_t from = i * area(), n = std::min<size_t>(area(), linked_.size() - from);
            std::copy(linked_.begin() + long(from), linked_.begin() + long(from + n),
                      data + navcore::Hier_page_fmt::data_offset);
        }
    }

    void build_parent_tree() {
        std::vector<Gist_leaf_entry> entries;
        for (size_t i = 0; i < content_.hier_objs.size(); ++i) {
            // Only present regions go into the parent tree. For each distinct word of its names,
            // the data holds the region code and the region's place.
            if (!region_codes_[i] || !content_.hier_objs[i].present) continue;
            std::set<Bytes> keys;
            for (const Name_spec& n : content_.hier_objs[i].names)
                for (const std::string& w : words_of(n.text)) keys.insert(bocu1(w));
            auto [page, offset] = place(int(i));
            for (const Bytes& key : keys) {
                Packed_writer w;
                w.put_varint(region_codes_[i]);
                w.put_item_ptr(page, offset);
                Gist_leaf_entry e{key, w.bytes()};
                e.key.push_back(0);
                entries.push_back(std::move(e));
            }
        }
        info_.parent_entries = uint32_t(entries.size());
        // When there are no region words, no parent tree is written and its root page is left
        // untouched.
        if (entries.empty()) return;
        build_btree(image_, navcore::Store2_pager::default_parent_keyword_btree_root_page_index, navcore::bt_str_ext,
                    std::move(entries));
    }

    Db_image& image_;
    const Map_content& content_;
    const Written_map& written_;
    const Vocabulary& vocabulary_;
    Keyword_build_options options_;
    Keyword_index_info info_;
    std::vector<uint32_t> region_codes_;
    std::map<uint32_t, std::set<Bytes>> tag_keys_;
    std::map<std::string, Name_build> names_;
    Bytes linked_;
    // The index the next appended page is expected to get; write_linked_pages checks it. This
    // relies on image_ being declared, and so set, before this member.
    uint32_t first_linked_page_ = image_.page_count() + 1;
};

}  // namespace

Keyword_index_info build_keyword_index(Db_image& image, const Map_content& content, const Written_map& written,
                                       const Vocabulary& vocabulary, const Keyword_build_options& options) {
    return Builder(image, content, written, vocabulary, options).run();
}

}  // namespace mapbuild
