/*
 * Merging adds the other record's matched tags to this record's tags and appends its parts after
 * this record's own parts.
 */
#include "navcore/store2/hier_search_record.h"

namespace navcore {

void Hier_search_record::merge(const Hier_search_record& other) {
    matched_tags.insert(other.matched_tags.begin(), other.matched_tags.end());
    parts.insert(parts.end(), other.parts.begin(), other.parts.end());
}

}  // namespace navcore
