#pragma once
// Block vertex storage whose command words carry a free tag byte.
//
// Every command is stored as a 16-bit word: the low byte is the AGG path
// command (with the end-of-polygon flags), the high byte a tag that the map
// renderer uses as a colour index and that must survive clipping. Stock AGG
// compares commands for equality (move-to only when the word is exactly 1),
// so whoever hands these vertices to AGG masks them with Untagged_source
// (untagged_source.h) first.
//
// Vertices live in blocks of 256 (float coordinates followed by the command
// words, one allocation each); the block table grows 256 entries at a time.
// Emptying keeps the blocks for reuse; they are freed with the storage.
#include <cstdint>

#include <agg_basics.h>
#include <agg_math.h>

namespace navcore {

class Tagged_path_storage {
public:
    static constexpr unsigned block_shift = 8;
    static constexpr unsigned block_size = 1u << block_shift;  // vertices per block
    static constexpr unsigned block_mask = block_size - 1;
    static constexpr unsigned block_pool = 256;  // table growth, in blocks

    // The AGG command in the low byte of a stored word, and the tag above it.
    static constexpr unsigned command_of(unsigned word) { return word & 0xFFu; }
    static constexpr unsigned tag_of(unsigned word) { return (word >> 8) & 0xFFu; }

    Tagged_path_storage() = default;
    ~Tagged_path_storage();
    Tagged_path_storage(const Tagged_path_storage&) = delete;
    Tagged_path_storage& operator=(const Tagged_path_storage&) = delete;

    void remove_all() {
        total_vertices_ = 0;
        iterator_ = 0;
    }
    // Separates a new path from what is stored; the result identifies it for rewind().
    unsigned start_new_path();

    void move_to(double x, double y, unsigned tag = 0) { add_vertex(x, y, (tag << 8) | agg::path_cmd_move_to); }
    void line_to(double x, double y, unsigned tag = 0) { add_vertex(x, y, (tag << 8) | agg::path_cmd_line_to); }
    void hline_rel(double dx);
    void vline_rel(double dy);
    void curve3(double cx, double cy, double x, double y);
    void curve4(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void end_poly(unsigned flags = agg::path_flags_close);
    void close_polygon() { end_poly(agg::path_flags_close); }
    // SVG elliptical arc from the last vertex to (x, y).
    void arc_to(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y);

    // Appends the vertices of an AGG vertex source (its commands untagged).
    template <class VertexSource>
    void join_path(VertexSource& vs, unsigned path_id = 0);

    // The vertex-source interface: rewind to a path identifier, then read
    // vertices until the stop command. The full 16-bit word is returned.
    void rewind(unsigned path_id) { iterator_ = path_id; }
    unsigned vertex(double* x, double* y);

    // Coordinates and command word of the last stored entry; 0 when empty.
    unsigned last_vertex(double* x, double* y) const;
    unsigned last_command() const;
    unsigned vertex(unsigned idx, double* x, double* y) const;
    unsigned command(unsigned idx) const;

    unsigned total_vertices() const { return total_vertices_; }
    unsigned total_blocks() const { return total_blocks_; }
    unsigned max_blocks() const { return max_blocks_; }

    void add_vertex(double x, double y, unsigned cmd);

private:
    void allocate_block(unsigned nb);
    float* coord_ptr(unsigned idx) { return coord_blocks_[idx >> block_shift] + ((idx & block_mask) << 1); }
    uint16_t* cmd_ptr(unsigned idx) { return cmd_blocks_[idx >> block_shift] + (idx & block_mask); }

    unsigned total_vertices_ = 0;
    unsigned total_blocks_ = 0;
    unsigned max_blocks_ = 0;
    // One allocation of 2 * max_blocks_ pointers: coordinate blocks, then
    // command blocks (which point into the same block allocations).
    float** coord_blocks_ = nullptr;
    uint16_t** cmd_blocks_ = nullptr;
    unsigned iterator_ = 0;
};

template <class VertexSource>
void Tagged_path_storage::join_path(VertexSource& vs, unsigned path_id) {
    double x = 0, y = 0;
    vs.rewind(path_id);
    unsigned cmd = vs.vertex(&x, &y);
    if (agg::is_stop(cmd)) return;
    if (agg::is_vertex(cmd)) {
        double x0 = 0, y0 = 0;
        unsigned last = command_of(last_vertex(&x0, &y0));
        if (agg::is_vertex(last)) {
            // Only a first point that moves the pen joins with a line.
            if (agg::calc_distance(x, y, x0, y0) > agg::vertex_dist_epsilon)
                add_vertex(x, y, agg::path_cmd_line_to);
        } else if (agg::is_stop(last)) {
            add_vertex(x, y, agg::path_cmd_move_to);
        } else {
            add_vertex(x, y, agg::path_cmd_line_to);
        }
    }
    while (!agg::is_stop(cmd = vs.vertex(&x, &y)))
        add_vertex(x, y, agg::is_move_to(cmd) ? unsigned(agg::path_cmd_line_to) : cmd);
}

}  // namespace navcore
