/*
 * Tells whether any ancestor of a hierarchy object, through every parent and not only the first,
 * lies in a given set, walking depth first with an explicit stack.
 */
#include "navcore/store2/hier_ancestors.h"

#include <vector>

#include "navcore/store2/map_objects.h"

namespace navcore {

bool ancestor_matches(const std::unordered_set<obj_id, Obj_id_hash>& matched, obj_id hier_obj,
                      Map_objects& objects) {
    std::unordered_set<obj_id, Obj_id_hash> visited{hier_obj};
    // Stack of parent lists still to walk, so that deep hierarchies cannot
    // exhaust the call stack.
    struct Frame {
        const std::vector<obj_id>* parents;
        size_t next;
    };
    std::vector<Frame> stack{{&objects.get_hier_obj(hier_obj).parents, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.parents->size()) {
            stack.pop_back();
            continue;
        }
        obj_id parent = (*frame.parents)[frame.next++];
        // Stops at the first ancestor in the set; the test comes before the visited check, so a
        // loop back to the object itself still matches.
        if (matched.count(parent)) return true;
        // visited keeps any object's parents from being walked twice.
        if (!visited.insert(parent).second) continue;
        stack.push_back({&objects.get_hier_obj(parent).parents, 0});
    }
    return false;
}

}  // namespace navcore
