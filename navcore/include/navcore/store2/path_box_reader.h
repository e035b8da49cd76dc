#pragma once
// The box of a path record as the region searches use it: its bounding-box
// entry when it has one (the last one read wins, and its points no longer
// widen it), else the box of all its points. A record with neither keeps
// the empty box (min 2147483647, max -2147483648).
#include <functional>

#include "navcore/store2/map_rect.h"
#include "navcore/store2/path_record_reader.h"

namespace navcore {

class Path_box_reader final : public Path_record_consumer {
public:
    // `accept` (may be empty) decides on the record's header whether its box
    // is read; `done` gets the id and box of every record read to its end.
    using Accept = std::function<bool(const Path_record_header&)>;
    using Done = std::function<bool(obj_id id, const Map_rect& box)>;

    Path_box_reader(Accept accept, Done done) : accept_(std::move(accept)), done_(std::move(done)) {}

    bool begin(const Path_record_header& header) override;
    Entry_action entry_action(uint32_t kind) override {
        return kind == path_entry_bbox ? Entry_action::parse : Entry_action::skip;
    }
    void bbox_entry(const Path_entry_ref&, const Map_rect& box) override;
    void point(int32_t x, int32_t y, uint32_t) override {
        if (widening_) box_.widen(x, y);
    }
    void end() override;

    // False after `done` refused a record: the list ends there.
    bool refused() const { return refused_; }

private:
    Accept accept_;
    Done done_;
    obj_id id_ = invalid_obj_id;
    Map_rect box_ = Map_rect::empty_box();
    bool widening_ = true;
    bool refused_ = false;
};

}  // namespace navcore
