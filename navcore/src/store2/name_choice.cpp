/*
 * Picks a name of the given kind. One in the wanted language returns at once; otherwise the result
 * is the last one in the fallback language, then the last in any other language, then null.
 */
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_path.h"

namespace navcore {

const Map_name* Global_dataset::find_name(const std::vector<Map_name>& names, uint32_t kind, obj_id wanted,
                                          obj_id fallback) {
    const Map_name* in_fallback = nullptr;
    const Map_name* any = nullptr;
    for (const Map_name& name : names) {
        if (name.kind != kind) continue;
        if (name.language == wanted) return &name;
        if (name.language == fallback)
            in_fallback = &name;
        else
            any = &name;
    }
    return in_fallback ? in_fallback : any;
}

}  // namespace navcore
