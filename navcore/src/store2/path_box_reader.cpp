/*
 * For each path record, stores its id and resets its box. accept_, when set, filters headers. The
 * last bbox entry seen becomes the box. At the end, done_ receives the id and box, and refused_ is
 * set if it returns false.
 */
#include "navcore/store2/path_box_reader.h"

namespace navcore {

bool Path_box_reader::begin(const Path_record_header& header) {
    id_ = header.id;
    box_ = Map_rect::empty_box();
    widening_ = true;
    return !accept_ || accept_(header);
}

void Path_box_reader::bbox_entry(const Path_entry_ref&, const Map_rect& box) {
    box_ = box;
    widening_ = false;
}

void Path_box_reader::end() {
    if (done_ && !done_(id_, box_)) refused_ = true;
}

}  // namespace navcore
