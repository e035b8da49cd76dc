#pragma once
// The tag-carrying vertex sources between the path stages. Each answers
// vertex(&x, &y) with a 16-bit command (AGG command in the low byte, tag
// in the high byte) and stop (0) at its end; reset() clears what it keeps
// between calls so that one object serves run after run.
#include <agg_basics.h>
#include <agg_vcgen_stroke.h>

#include <cstdint>

#include "navcore/render/path_clippers.h"
#include "navcore/tagged_conv_adaptor_vcgen.h"
#include "navcore/tagged_path_storage.h"

namespace navcore {

struct Render_state;

namespace path_cmd {
constexpr unsigned low(unsigned cmd) { return cmd & 0xFFu; }
constexpr unsigned tag(unsigned cmd) { return (cmd >> 8) & 0xFFu; }
// Commands 1 to 14 are vertices (everything but a move_to counts as a
// line_to); 15 in the low four bits is an end_poly; 0 a stop.
constexpr bool is_vertex(unsigned cmd) { return low(cmd) >= 1 && low(cmd) <= 14; }
constexpr bool is_move_to(unsigned cmd) { return low(cmd) == 1; }
constexpr bool is_end_poly(unsigned cmd) { return (cmd & 0x0Fu) == 15; }
constexpr bool is_stop(unsigned cmd) { return low(cmd) == 0; }
constexpr unsigned end_poly_close = 0x4F;
}  // namespace path_cmd

// Maps a point through the perspective step of a map-to-screen transform;
// null keeps points as they are.
struct Map_to_screen_transform;
void perspective_point(const Map_to_screen_transform* transform, double& x, double& y);

// Polygon clipping: drives vpgen_clip_polygon and closes every contour,
// passing its end_poly with the close flag. With a transform, every source
// vertex is mapped through the perspective step before it is clipped.
template <class Source>
class Clip_polygon_adaptor {
public:
    explicit Clip_polygon_adaptor(Source& source) : source_(&source) {}
    vpgen_clip_polygon& vpgen() { return vpgen_; }
    void transform(const Map_to_screen_transform* t) { transform_ = t; }
    Source& source() { return *source_; }

    void reset() {
        vpgen_.reset();
        start_x_ = start_y_ = 0.0f;
        poly_flags_ = 0;
        vertices_ = 0;
    }
    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        reset();
    }

    unsigned vertex(double* x, double* y) {
        for (;;) {
            unsigned cmd = vpgen_.vertex(x, y);
            if (path_cmd::low(cmd) != 0) return cmd;
            if (poly_flags_ != 0) {
                *x = 0.0;
                *y = 0.0;
                cmd = poly_flags_;
                poly_flags_ = 0;
                return cmd;
            }
            if (vertices_ < 0) {
                if (vertices_ < -1) {
                    vertices_ = 0;
                    return agg::path_cmd_stop;
                }
                vpgen_.move_to(start_x_, start_y_, 0);
                vertices_ = 1;
                continue;
            }
            double tx, ty;
            cmd = source_->vertex(&tx, &ty);
            const unsigned tag = path_cmd::tag(cmd);
            if (path_cmd::is_vertex(cmd)) {
                if (transform_) perspective_point(transform_, tx, ty);
                const float fx = static_cast<float>(tx), fy = static_cast<float>(ty);
                if (path_cmd::is_move_to(cmd)) {
                    if (vertices_ > 2) {
                        vpgen_.line_to(start_x_, start_y_, 0);
                        poly_flags_ = path_cmd::end_poly_close;
                        start_x_ = fx;
                        start_y_ = fy;
                        vertices_ = -1;
                        continue;
                    }
                    vpgen_.move_to(fx, fy, tag);
                    start_x_ = fx;
                    start_y_ = fy;
                    vertices_ = 1;
                } else {
                    vpgen_.line_to(fx, fy, tag);
                    ++vertices_;
                }
            } else if (path_cmd::is_end_poly(cmd)) {
                poly_flags_ = cmd | agg::path_flags_close;
                if (vertices_ > 2) vpgen_.line_to(start_x_, start_y_, tag);
                vertices_ = 0;
            } else {
                // Stop: close the open contour first.
                if (vertices_ > 2) {
                    vpgen_.line_to(start_x_, start_y_, tag);
                    poly_flags_ = path_cmd::end_poly_close;
                    vertices_ = -2;
                    continue;
                }
                return cmd;
            }
        }
    }

private:
    Source* source_;
    vpgen_clip_polygon vpgen_;
    const Map_to_screen_transform* transform_ = nullptr;
    float start_x_ = 0.0f, start_y_ = 0.0f;
    unsigned poly_flags_ = 0;
    int32_t vertices_ = 0;
};

// Polyline clipping: drives vpgen_clip_polyline; contours are not closed
// and no end_poly comes out.
template <class Source>
class Clip_polyline_adaptor {
public:
    explicit Clip_polyline_adaptor(Source& source) : source_(&source) {}
    vpgen_clip_polyline& vpgen() { return vpgen_; }
    void transform(const Map_to_screen_transform* t) { transform_ = t; }
    Source& source() { return *source_; }

    void reset() {
        vpgen_.reset();
        start_x_ = start_y_ = 0.0f;
        poly_flags_ = 0;
        vertices_ = 0;
    }
    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        reset();
    }

    unsigned vertex(double* x, double* y) {
        for (;;) {
            unsigned cmd = vpgen_.vertex(x, y);
            if (path_cmd::low(cmd) != 0) return cmd;
            if (vertices_ < 0) {
                if (vertices_ < -1) {
                    vertices_ = 0;
                    return agg::path_cmd_stop;
                }
                vpgen_.move_to(start_x_, start_y_);
                vertices_ = 1;
                continue;
            }
            double tx, ty;
            cmd = source_->vertex(&tx, &ty);
            if (path_cmd::is_vertex(cmd)) {
                if (transform_) perspective_point(transform_, tx, ty);
                const float fx = static_cast<float>(tx), fy = static_cast<float>(ty);
                if (path_cmd::is_move_to(cmd)) {
                    vpgen_.move_to(fx, fy);
                    start_x_ = fx;
                    start_y_ = fy;
                    vertices_ = 1;
                } else {
                    vpgen_.line_to(fx, fy, path_cmd::tag(cmd));
                    ++vertices_;
                }
            } else if (path_cmd::is_end_poly(cmd)) {
                poly_flags_ = cmd;
                if ((cmd & agg::path_flags_close) != 0) {
                    if (vertices_ > 2) vpgen_.line_to(start_x_, start_y_, path_cmd::tag(cmd));
                    vertices_ = 0;
                }
            } else {
                return cmd;
            }
        }
    }

private:
    Source* source_;
    vpgen_clip_polyline vpgen_;
    const Map_to_screen_transform* transform_ = nullptr;
    float start_x_ = 0.0f, start_y_ = 0.0f;
    unsigned poly_flags_ = 0;
    int32_t vertices_ = 0;
};

// Breaks a line where its tag changes: the new piece starts with a move_to
// at the shared point, carrying the new tag, so that every sub-path that
// leaves has one tag.
class Tag_splitter {
public:
    explicit Tag_splitter(Tagged_path_storage& source) : source_(&source) {}
    Tagged_path_storage& source() { return *source_; }

    void reset() {
        current_tag_ = -1;
        pending_count_ = 0;
    }
    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        reset();
    }
    unsigned vertex(double* x, double* y);

private:
    Tagged_path_storage* source_;
    int32_t current_tag_ = -1;
    double last_x_ = 0.0, last_y_ = 0.0;
    double pending_x_ = 0.0, pending_y_ = 0.0;
    unsigned pending_cmd_ = 0;
    unsigned pending_count_ = 0;
};

// Sets the stroker's width for each sub-path from its tag as the sub-path
// is completed: the jam palette entry of the tag's low nibble, or the
// style's line width for tag 0 or a nibble the palette does not have; at
// least one pixel.
class Tag_width_source {
public:
    Tag_width_source(Tagged_path_storage& source, Render_state& state, agg::vcgen_stroke* stroker = nullptr)
        : source_(&source), state_(&state), stroker_(stroker) {}
    void stroker(agg::vcgen_stroke* s) { stroker_ = s; }
    Tagged_path_storage& source() { return *source_; }

    void reset() { current_tag_ = 0; }
    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        reset();
    }
    unsigned vertex(double* x, double* y);

private:
    Tagged_path_storage* source_;
    Render_state* state_;
    agg::vcgen_stroke* stroker_;
    unsigned current_tag_ = 0;
};

// Strokes each sub-path on its own; every output command carries the tag
// of the sub-path's last vertex.
template <class Source>
using Tagged_stroker = Tagged_conv_adaptor_vcgen<Source, agg::vcgen_stroke>;

// A storage's vertices with their points mapped through the perspective
// step (vertex commands only).
class Perspective_source {
public:
    Perspective_source(Tagged_path_storage& source, const Map_to_screen_transform* transform)
        : source_(&source), transform_(transform) {}
    void transform(const Map_to_screen_transform* t) { transform_ = t; }
    void rewind(unsigned path_id) { source_->rewind(path_id); }
    unsigned vertex(double* x, double* y) {
        const unsigned cmd = source_->vertex(x, y);
        if (path_cmd::is_vertex(cmd)) perspective_point(transform_, *x, *y);
        return cmd;
    }

private:
    Tagged_path_storage* source_;
    const Map_to_screen_transform* transform_;
};

// Appends every vertex the source yields, its command included, to the
// destination until the source answers stop. The source is rewound to the
// start (which also resets its state) first. Returns the number appended.
template <class Source>
unsigned append_source(Tagged_path_storage& destination, Source& source, unsigned start = 0) {
    source.rewind(start);
    unsigned n = 0;
    double x, y;
    for (;;) {
        const unsigned cmd = source.vertex(&x, &y);
        if (path_cmd::is_stop(cmd)) break;
        destination.add_vertex(x, y, cmd);
        ++n;
    }
    return n;
}

}  // namespace navcore
