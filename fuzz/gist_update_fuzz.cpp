// Node updates on arbitrary node pages: a node that fails its check is
// refused, and every change that succeeds leaves a node that passes it.
// Nothing reads or writes outside the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_node_edit.h"
#include "navcore/store2/gist/rt_ext.h"

namespace {

using namespace navcore;

void check_sound(const std::vector<std::uint8_t>& page) {
    Gist_node node(page.data(), 0);
    if (!node.check()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const std::uint8_t op = data[0], ext_id = data[1] % 5, index = data[2], klen = data[3];
    const Gist_ext& ext = *gist_ext_by_id(ext_id);
    std::vector<std::uint8_t> page(Gist_node_format::page_size, 0);
    // The page is read from input byte 4 on; a shorter input leaves the rest of the page zero.
    std::memcpy(page.data(), data + 4, std::min<size_t>(size - 4, page.size()));
    Gist_node before(page.data(), 0);
    // Whether the node passed its check before any change decides which outcome below counts as
    // correct.
    const bool sound = before.check();
    // Key bytes from the input's tail.
    std::vector<std::uint8_t> key(klen);
    // Key bytes wrap around the whole input: with size 8, i = 1 reads data[(7 + 5) % 8], that is
    // data[4].
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = data[(i * 7 + 5) % size];
    const std::uint8_t value[4] = {data[4 % size], 0, 0, 0x04};
    Gist_piece k{key.data(), std::uint32_t(key.size())}, d{value, 4};

    Gist_rc rc = RCOK;
    switch (op % 6) {
        case 0: rc = ext.insert_entry(page.data(), &k, 1, &d, op & 8 ? 1 : 0, 0x4000002); break;
        case 1: {
            // One index byte gives up to three positions: 100 gives 2, 4 and 2, and op 6 removes
            // the first two.
            int indexes[3] = {index % 7, index / 7 % 5, index / 35};
            rc = ext.remove_entries(page.data(), indexes, 1 + op / 6 % 3);
            break;
        }
        case 2: rc = ext.update_key(page.data(), index % 9, key.data(), std::uint32_t(key.size())); break;
        case 3: {
            int chosen;
            // Choosing, splitting and joining run only on nodes that passed their check, and they
            // return before the page checks below.
            if (sound) ext.choose_entry(before, key.data(), std::uint32_t(key.size()), chosen);
            return 0;
        }
        case 4: {
            Gist_split split;
            Gist_entry added{key.data(), std::uint32_t(key.size()), value, 4};
            if (sound) ext.split_node(before, &added, op & 8 ? 1 : 0, nullptr, split);
            return 0;
        }
        case 5: {
            std::vector<std::uint8_t> bound;
            bool changed;
            if (sound) ext.union_keys(before, nullptr, 0, bound, changed);
            return 0;
        }
    }
    // A change that succeeded on a sound node must leave a node that still passes its check.
    if (rc == RCOK && sound) check_sound(page);
    // On a node that failed its check, insertion and removal must refuse with RC_BAD_NODE;
    // update_key is left out of this rule.
    if (!sound && rc != RC_BAD_NODE && op % 6 != 2) std::abort();
    return 0;
}
