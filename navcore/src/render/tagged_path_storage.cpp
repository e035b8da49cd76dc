/*
 * Keeps a path as vertices of two floats plus a 16-bit command word, stored in fixed blocks that
 * are allocated one at a time, so stored vertices never move as the path grows. Vertex i lives in
 * block i >> block_shift at slot i & block_mask, and the coordinate and command pointer tables
 * share one allocation that grows by block_pool entries. Curves, poly ends and path starts append
 * through add_vertex, and the relative-line and arc helpers read the tail through last_vertex and
 * last_command.
 */
#include "navcore/tagged_path_storage.h"

#include <cmath>
#include <cstring>

#include <agg_bezier_arc.h>

#include "navcore/heap.h"

namespace navcore {

namespace {
// One block: block_size coordinate pairs, then block_size command words.
constexpr size_t coord_bytes = Tagged_path_storage::block_size * 2 * sizeof(float);
// The assertion pins block_size at 256: 256 pairs of 8 coordinate bytes plus 256 command words of
// 2 bytes make 2560.
constexpr size_t block_bytes = coord_bytes + Tagged_path_storage::block_size * sizeof(uint16_t);
static_assert(block_bytes == 2560);
}  // namespace

// Each coord_blocks_ entry is the start of the one allocation holding that block's coordinates and
// commands, so one delete per block frees both; deleting coord_blocks_ also frees cmd_blocks_,
// which points into the same table.
Tagged_path_storage::~Tagged_path_storage() {
    // Last block first, then the table.
    for (unsigned nb = total_blocks_; nb > 0; --nb) navcore_delete_impl(coord_blocks_[nb - 1]);
    navcore_delete_impl(coord_blocks_);
}

void Tagged_path_storage::allocate_block(unsigned nb) {
    // Only reached with nb == total_blocks_, because add_vertex appends one vertex at a time; when
    // the table is full it grows by block_pool slots before the block is made.
    if (nb >= max_blocks_) {
        unsigned new_max = max_blocks_ + block_pool;
        // One allocation holds both tables: the first new_max pointers are coordinate blocks, the
        // next new_max are command blocks.
        auto** table = static_cast<float**>(navcore_new_impl(2 * new_max * sizeof(void*)));
        auto** cmds = reinterpret_cast<uint16_t**>(table + new_max);
        if (coord_blocks_) {
            std::memcpy(table, coord_blocks_, max_blocks_ * sizeof(float*));
            std::memcpy(cmds, cmd_blocks_, max_blocks_ * sizeof(uint16_t*));
            // Freeing the old coordinate table frees the old command table with it, so it must
            // come after both copies.
            navcore_delete_impl(coord_blocks_);
        }
        coord_blocks_ = table;
        cmd_blocks_ = cmds;
        max_blocks_ = new_max;
    }
    auto* block = static_cast<unsigned char*>(navcore_new_impl(block_bytes));
    coord_blocks_[nb] = reinterpret_cast<float*>(block);
    // Commands sit after the block_size coordinate pairs in the same block.
    cmd_blocks_[nb] = reinterpret_cast<uint16_t*>(block + coord_bytes);
    ++total_blocks_;
}

void Tagged_path_storage::add_vertex(double x, double y, unsigned cmd) {
    unsigned nb = total_vertices_ >> block_shift;
    // The first vertex that falls in a new block is what allocates that block.
    if (nb >= total_blocks_) allocate_block(nb);
    float* c = coord_ptr(total_vertices_);
    // Coordinates are narrowed to float and the command to 16 bits.
    c[0] = float(x);
    c[1] = float(y);
    *cmd_ptr(total_vertices_) = uint16_t(cmd);
    ++total_vertices_;
}

unsigned Tagged_path_storage::start_new_path() {
    // A stop is appended only when the storage is non-empty and not already stopped, so repeated
    // calls add nothing; the returned index is where the next path's first vertex goes, 0 for
    // empty storage.
    if (total_vertices_ && !agg::is_stop(command_of(last_command()))) add_vertex(0.0, 0.0, agg::path_cmd_stop);
    return total_vertices_;
}

void Tagged_path_storage::hline_rel(double dx) {
    double x = 0, y = 0;
    // With no preceding vertex (empty storage, or a stop or end_poly last) the offset is taken
    // from (0, 0).
    if (agg::is_vertex(command_of(last_vertex(&x, &y)))) {
        line_to(x + dx, y);
    } else {
        line_to(dx, 0.0);
    }
}

void Tagged_path_storage::vline_rel(double dy) {
    double x = 0, y = 0;
    if (agg::is_vertex(command_of(last_vertex(&x, &y)))) {
        line_to(x, y + dy);
    } else {
        line_to(0.0, dy);
    }
}

void Tagged_path_storage::curve3(double cx, double cy, double x, double y) {
    // The first point is the control point; both carry the curve3 command.
    add_vertex(cx, cy, agg::path_cmd_curve3);
    add_vertex(x, y, agg::path_cmd_curve3);
}

void Tagged_path_storage::curve4(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    add_vertex(c1x, c1y, agg::path_cmd_curve4);
    add_vertex(c2x, c2y, agg::path_cmd_curve4);
    add_vertex(x, y, agg::path_cmd_curve4);
}

void Tagged_path_storage::end_poly(unsigned flags) {
    // Closing only after a real vertex keeps repeated calls from stacking end_poly markers; flags
    // outside path_flags_mask are dropped.
    if (agg::is_vertex(command_of(last_command())))
        add_vertex(0.0, 0.0, agg::path_cmd_end_poly | (flags & agg::path_flags_mask));
}

void Tagged_path_storage::arc_to(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag,
                                 double x, double y) {
    double x0 = 0, y0 = 0;
    // Without a current point the arc has no start, so its end point becomes a new move_to.
    if (!total_vertices_ || !agg::is_vertex(command_of(last_vertex(&x0, &y0)))) {
        move_to(x, y);
        return;
    }
    constexpr double epsilon = 1e-30;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A radius that is zero after fabs degenerates to a straight line.
    if (rx < epsilon || ry < epsilon) {
        line_to(x, y);
        return;
    }
    // Coinciding end points would make the arc undefined: add nothing.
    if (agg::calc_distance(x0, y0, x, y) < epsilon) return;
    agg::bezier_arc_svg a(x0, y0, rx, ry, angle, large_arc_flag, sweep_flag, x, y);
    // When bezier_arc_svg rejects the radii, a straight line to the end point is drawn instead.
    if (a.radii_ok()) {
        join_path(a);
    } else {
        line_to(x, y);
    }
}

unsigned Tagged_path_storage::vertex(double* x, double* y) {
    // Past the end it keeps returning stop without advancing iterator_.
    if (iterator_ >= total_vertices_) return agg::path_cmd_stop;
    return vertex(iterator_++, x, y);
}

unsigned Tagged_path_storage::vertex(unsigned idx, double* x, double* y) const {
    // Callers must keep idx below total_vertices_; nothing is checked here. Coordinates are
    // interleaved x, y, hence the slot shifted left by one.
    const float* c = coord_blocks_[idx >> block_shift] + ((idx & block_mask) << 1);
    *x = c[0];
    *y = c[1];
    return cmd_blocks_[idx >> block_shift][idx & block_mask];
}

unsigned Tagged_path_storage::command(unsigned idx) const {
    return cmd_blocks_[idx >> block_shift][idx & block_mask];
}

unsigned Tagged_path_storage::last_vertex(double* x, double* y) const {
    // Empty storage reports stop at (0, 0), which the relative-line and arc helpers rely on.
    if (!total_vertices_) {
        *x = *y = 0.0;
        return agg::path_cmd_stop;
    }
    return vertex(total_vertices_ - 1, x, y);
}

unsigned Tagged_path_storage::last_command() const {
    return total_vertices_ ? command(total_vertices_ - 1) : unsigned(agg::path_cmd_stop);
}

}  // namespace navcore
