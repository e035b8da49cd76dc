#pragma once
// Hands a tagged vertex source to AGG with the tag byte stripped.
//
// AGG tests commands for equality (is_move_to is "cmd == 1", is_vertex a
// range check), so a tagged move-to (0x0501) would be taken for nothing at
// all. Every tagged path that goes into an AGG converter or rasterizer goes
// through this adaptor; code that needs the tag reads the source itself.
namespace navcore {

template <class TaggedSource>
class Untagged_source {
public:
    Untagged_source() = default;
    explicit Untagged_source(TaggedSource& source) : source_(&source) {}

    void attach(TaggedSource& source) { source_ = &source; }
    TaggedSource& source() const { return *source_; }

    void rewind(unsigned path_id) { source_->rewind(path_id); }
    unsigned vertex(double* x, double* y) { return source_->vertex(x, y) & 0xFFu; }

private:
    TaggedSource* source_ = nullptr;
};

}  // namespace navcore
