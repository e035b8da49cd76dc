#pragma once
// Builds the keyword tree (page 4) and the parent keyword tree (page 5) of
// a database from the names of its hierarchy objects (docs/map-format.md,
// "Keyword trees"). The writer's choices:
//   - one name record per distinct display text, with every object that
//     carries the text, grouped by tag;
//   - the further word forms of a record are the status words of its name
//     class in the name's language, so "lenina ul" finds "Lenina";
//   - a region is an object that is some object's parent; codes count
//     regions from 1 in object order; a name lists the codes of every
//     region above its objects;
//   - each word gets up to two entries: names of regions in a group entry,
//     the other names in a plain one; a payload larger than
//     `max_inline_payload` is stored in a chain of hierarchy pages and
//     linked;
//   - names of objects that carry a tag of `name_keying_tags` are also
//     keyed by the first word of each of that tag's display names;
//   - the parent keyword tree is written only when there are regions.
#include <cstdint>
#include <vector>

#include "mapbuild/db_image.h"
#include "mapbuild/map_content.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/packed_metadata.h"

namespace mapbuild {

struct Keyword_build_options {
    uint32_t max_inline_payload = 2048;
    // Tags whose display names also key the names of the objects that carry
    // them: each display name's first word leads to those names, so a typed
    // category word ("tankstelle") finds named objects of the category.
    std::vector<uint32_t> name_keying_tags;
};

struct Keyword_index_info {
    uint32_t names = 0;
    uint32_t keyword_entries = 0;
    uint32_t group_entries = 0;
    uint32_t linked_entries = 0;
    uint32_t parent_entries = 0;
    uint32_t regions = 0;
};

Keyword_index_info build_keyword_index(Db_image& image, const Map_content& content, const Written_map& written,
                                       const Vocabulary& vocabulary, const Keyword_build_options& options = {});

}  // namespace mapbuild
