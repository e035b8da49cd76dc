#pragma once
// Runs an AGG vertex generator (contour, stroke) over a tagged vertex source
// and tags what it generates.
//
// Like AGG's conv_adaptor_vcgen it feeds the generator one run of source
// vertices at a time (from a move-to up to the next move-to, end of polygon
// or stop). The generator sees plain commands; every command it gives back
// carries the current tag in bits 8-15: the tag of the source's first
// move-to, replaced by the tag of each further vertex other than a move-to
// as it is read. So a line whose vertices change colour keeps that colour
// in the outline generated around it.
#include <agg_basics.h>

namespace navcore {

template <class VertexSource, class Generator>
class Tagged_conv_adaptor_vcgen {
public:
    explicit Tagged_conv_adaptor_vcgen(VertexSource& source) : source_(&source) {}
    Tagged_conv_adaptor_vcgen(const Tagged_conv_adaptor_vcgen&) = delete;
    Tagged_conv_adaptor_vcgen& operator=(const Tagged_conv_adaptor_vcgen&) = delete;

    void attach(VertexSource& source) { source_ = &source; }
    Generator& generator() { return generator_; }
    const Generator& generator() const { return generator_; }

    void rewind(unsigned path_id) {
        source_->rewind(path_id);
        status_ = initial;
    }

    unsigned vertex(double* x, double* y) {
        unsigned cmd = agg::path_cmd_stop;
        for (;;) {
            switch (status_) {
            case initial: {
                const unsigned word = source_->vertex(&start_x_, &start_y_);
                last_cmd_ = word & 0xFFu;
                tag_ = (word >> 8) & 0xFFu;
                status_ = accumulate;
            }
                [[fallthrough]];
            case accumulate:
                if (agg::is_stop(last_cmd_)) return agg::path_cmd_stop;
                generator_.remove_all();
                generator_.add_vertex(start_x_, start_y_, agg::path_cmd_move_to);
                for (;;) {
                    const unsigned word = source_->vertex(x, y);
                    cmd = word & 0xFFu;
                    if (agg::is_vertex(cmd)) {
                        last_cmd_ = cmd;
                        if (agg::is_move_to(cmd)) {
                            start_x_ = *x;
                            start_y_ = *y;
                            break;
                        }
                        tag_ = (word >> 8) & 0xFFu;
                        generator_.add_vertex(*x, *y, cmd);
                    } else {
                        if (agg::is_stop(cmd)) {
                            last_cmd_ = agg::path_cmd_stop;
                            break;
                        }
                        if (agg::is_end_poly(cmd)) {
                            generator_.add_vertex(*x, *y, cmd);
                            break;
                        }
                    }
                }
                generator_.rewind(0);
                status_ = generate;
                [[fallthrough]];
            case generate:
                cmd = generator_.vertex(x, y);
                if (agg::is_stop(cmd)) {
                    status_ = accumulate;
                    continue;
                }
                return cmd | (tag_ << 8);
            }
        }
    }

private:
    enum Status { initial, accumulate, generate };

    VertexSource* source_;
    Generator generator_;
    Status status_ = initial;
    unsigned last_cmd_ = agg::path_cmd_stop;
    unsigned tag_ = 0;
    double start_x_ = 0.0;
    double start_y_ = 0.0;
};

}  // namespace navcore
