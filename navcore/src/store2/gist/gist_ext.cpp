/*
 * Maps an extension id to one of five static extensions and supplies the default key lookup, which
 * reads the key straight from the node's stored entry.
 */
#include "navcore/store2/gist/gist_ext.h"

#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/rt_ext.h"

namespace navcore {

bool Gist_ext::get_key(const Gist_node& node, int index, const std::uint8_t*& key, std::uint32_t& klen) const {
    Gist_entry e;
    if (!node.entry(index, e)) return false;
    key = e.key;
    klen = e.klen;
    return true;
}

const Gist_ext* gist_ext_by_id(std::uint32_t id) {
    static const Gist_ext* const table[] = {&rt_point_ext, &rt_rect_ext, &bt_int_ext, &bt_int64_ext, &bt_str_ext};
    // Ids 0 to 4 select in table order; any larger id gives null.
    return id < std::size(table) ? table[id] : nullptr;
}

}  // namespace navcore
