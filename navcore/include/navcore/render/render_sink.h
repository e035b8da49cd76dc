#pragma once
// Render sinks: the rasterisation targets of one layer style. The path
// stages hand each finished path's polygons, polylines or points to the
// sinks of the current layer style, which copy the tagged vertices into a
// storage of their own; when the render pass reaches the style's render
// order each sink turns what it took into pixels.
//
// A command is 16 bits: the low byte the AGG path command, the high byte a
// tag of two 4-bit indices into the render state's jam palette (low nibble:
// one direction of travel, high nibble: the other; 0 none).
#include <cstdint>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/render/prop_value.h"
#include "navcore/tagged_path_storage.h"

namespace navcore {

struct Render_state;

class Render_sink_interface {
public:
    virtual ~Render_sink_interface() = default;
    virtual void add_polygons(Tagged_path_storage& storage) = 0;
    virtual void add_polylines(Tagged_path_storage& storage) = 0;
    virtual void add_points(Tagged_path_storage& storage, uint64_t path_id, const char* marker_name) = 0;
    // `interrupt_flag` is the render manager's flag, or null.
    virtual void render(const std::atomic<int32_t>* interrupt_flag) = 0;
    virtual void render_secondary(const std::atomic<int32_t>* interrupt_flag) = 0;
    virtual void reset() = 0;
    virtual bool is_empty() const = 0;
    virtual bool is_secondary() const = 0;
    virtual void print_stats(String style_name) = 0;
};

// Takes nothing and draws nothing.
class Null_sink final : public Render_sink_interface {
public:
    void add_polygons(Tagged_path_storage&) override {}
    void add_polylines(Tagged_path_storage&) override {}
    void add_points(Tagged_path_storage&, uint64_t, const char*) override {}
    void render(const std::atomic<int32_t>*) override {}
    void render_secondary(const std::atomic<int32_t>*) override {}
    void reset() override {}
    bool is_empty() const override { return true; }
    bool is_secondary() const override { return false; }
    void print_stats(String) override {}
};

// The common base: the tagged vertex storage (blocks kept across renders)
// and the sub-path index by tag.
class Render_sink : public Render_sink_interface {
public:
    struct Path_entry {
        uint32_t start = 0;  // vertex index of the sub-path's move_to
        uint32_t tag = 0;    // its high byte
    };

    // Copies the source's vertices up to its first stop command (or its
    // end); the source's read position is left at the end.
    void add_polygons(Tagged_path_storage& storage) override { take(storage); }
    void add_polylines(Tagged_path_storage& storage) override { take(storage); }
    void add_points(Tagged_path_storage& storage, uint64_t path_id, const char* marker_name) override;
    void render_secondary(const std::atomic<int32_t>*) override {}
    void reset() override;
    bool is_empty() const override { return vertices.total_vertices() == 0; }
    bool is_secondary() const override { return secondary_pending; }
    void print_stats(String) override {}

    // Empty unless some command carries a tag: then one entry per move_to,
    // sorted by tag, equal tags in storage order.
    void update_path_index();
    // Prepares the walk of next_vertex from the start.
    void start_walk();
    // The sub-paths whole in index order (storage order without an index);
    // a command whose low byte is 0 ends the walk.
    unsigned next_vertex(double* x, double* y);

    Tagged_path_storage vertices;
    std::vector<const char*> marker_names;  // not owned
    std::vector<Path_entry> path_index;
    uint32_t subpath_count = 0;
    uint32_t index_pos = 0;
    uint32_t vertex_pos = 0;
    bool has_tags = false;
    bool secondary_pending = false;

protected:
    void take(Tagged_path_storage& storage);
};

// Solid fills through the render state's shared rasteriser: anti-aliased or
// aliased. Mode 0 colours each sub-path by the low nibble of its tag (0:
// the sink's colour; a nibble with no palette entry draws in the sink's
// colour too); mode 1 draws everything in the sink's colour, flushing the
// rasteriser every 512 vertices at a sub-path start.
class Scanline_solid_sink : public Render_sink {
public:
    enum Mode : int32_t { tag_coloured = 0, plain = 1 };
    enum Filling : int32_t { non_zero = 0, even_odd = 1 };

    Scanline_solid_sink(Render_state& state, Rgba_colour colour, int32_t filling, int32_t mode, bool anti_aliased)
        : colour(colour), filling_rule(filling), mode(mode), state(&state), anti_aliased_(anti_aliased) {}

    void render(const std::atomic<int32_t>* interrupt_flag) override;
    // Empties the shared rasteriser; the sink's storage stays.
    void reset() override;
    void print_stats(String style_name) override;

    Rgba_colour colour;  // premultiplied
    // Flushes of the rasteriser before the final one in the last render
    // (diagnostics).
    uint32_t intermediate_flushes = 0;
    int32_t filling_rule;
    int32_t mode;
    Render_state* state;  // not owned

private:
    void set_colour(Rgba_colour c);
    void flush();
    bool anti_aliased_;
};

class Scanline_aa_solid_sink final : public Scanline_solid_sink {
public:
    Scanline_aa_solid_sink(Render_state& state, Rgba_colour colour, int32_t filling, int32_t mode)
        : Scanline_solid_sink(state, colour, filling, mode, true) {}
};

class Scanline_bin_solid_sink final : public Scanline_solid_sink {
public:
    Scanline_bin_solid_sink(Render_state& state, Rgba_colour colour, int32_t filling, int32_t mode)
        : Scanline_solid_sink(state, colour, filling, mode, false) {}
};

}  // namespace navcore
