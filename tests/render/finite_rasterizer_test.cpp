/*
 * Tests Finite_vertices, a wrapper over an agg vertex source that drops vertices with a NaN or
 * infinite coordinate and turns the next finite vertex into a move_to. It also tests
 * Finite_rasterizer, which applies the same rule through add_path and the single-vertex calls.
 * Vertex_list replays a fixed vertex list through agg's rewind and vertex protocol, and
 * Grey_surface renders the rasterizer's scanlines in white onto a 20 by 20 grey buffer. The
 * rasterizer tests check that the piece before a dropped vertex fills on its own and that a path
 * with nothing finite leaves the surface blank.
 */
#include <gtest/gtest.h>

#include <agg_pixfmt_gray.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "navcore/render/finite_rasterizer.h"
#include "navcore/render/finite_vertices.h"

namespace finite_rasterizer_test {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// C is agg's end_poly command with the close flag; its coordinates are ignored, so the cases give
// it (0, 0).
constexpr unsigned M = agg::path_cmd_move_to, L = agg::path_cmd_line_to,
                   C = unsigned(agg::path_cmd_end_poly) | agg::path_flags_close;

struct Vertex {
    double x, y;
    unsigned cmd;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

// A minimal agg vertex source: rewind restarts at the first vertex, and vertex hands out one
// vertex per call.
struct Vertex_list {
    std::vector<Vertex> vertices;
    size_t next = 0;
    void rewind(unsigned) { next = 0; }
    unsigned vertex(double* x, double* y) {
        // At the end it returns stop without writing x or y.
        if (next == vertices.size()) return agg::path_cmd_stop;
        const Vertex& v = vertices[next++];
        *x = v.x, *y = v.y;
        return v.cmd;
    }
};

TEST(FiniteVertices, NonFiniteVerticesAreDroppedAndTheNextStartsASubPath) {
    const struct {
        const char* what;
        std::vector<Vertex> in, out;
    } cases[] = {
        {"finite", {{0, 0, M}, {5, 0, L}, {5, 5, L}, {0, 0, C}}, {{0, 0, M}, {5, 0, L}, {5, 5, L}, {0, 0, C}}},
        {"a NaN corner", {{0, 0, M}, {nan, 1, L}, {5, 5, L}, {0, 5, L}, {0, 0, C}},
         {{0, 0, M}, {5, 5, M}, {0, 5, L}, {0, 0, C}}},
        {"infinities in a row", {{0, 0, M}, {1, inf, L}, {-inf, 1, L}, {5, 5, L}}, {{0, 0, M}, {5, 5, M}}},
        {"a NaN start", {{nan, nan, M}, {1, 1, L}, {2, 1, L}}, {{1, 1, M}, {2, 1, L}}},
        {"nothing finite", {{nan, 0, M}, {inf, 0, L}, {0, 0, C}}, {{0, 0, C}}},
    };
    for (const auto& c : cases) {
        Vertex_list list{c.in};
        navcore::Finite_vertices<Vertex_list> finite(list);
        std::vector<Vertex> out;
        // Each case runs twice, so whatever the wrapper carries over from the first pass must be
        // cleared by rewind.
        for (int pass = 0; pass < 2; ++pass) {  // a rewind starts afresh
            out.clear();
            finite.rewind(0);
            double x, y;
            // agg::is_stop ends the loop on the source's stop command.
            for (unsigned cmd; !agg::is_stop(cmd = finite.vertex(&x, &y));) out.push_back({x, y, cmd});
            EXPECT_EQ(out, c.out) << c.what << " pass " << pass;
        }
    }
}

// A 20 x 20 grey surface the rasterizer fills in white.
struct Grey_surface {
    // One byte per pixel with a row stride of 20. Each later member is built from the one before,
    // so the declaration order from pixels down to solid must stay as it is.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(20 * 20, 0);
    agg::rendering_buffer buffer{pixels.data(), 20, 20, 20};
    agg::pixfmt_gray8 format{buffer};
    agg::renderer_base<agg::pixfmt_gray8> base{format};
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> solid{base};
    agg::scanline_p8 scanline;

    Grey_surface() { solid.color(agg::gray8(255)); }
    void draw(navcore::Finite_rasterizer& ras) {
        // Clearing before each draw makes painted() count only the pixels of this draw.
        std::fill(pixels.begin(), pixels.end(), 0);
        agg::render_scanlines(ras, scanline, solid);
    }
    // Row-major: pixel (x, y) is byte y * 20 + x.
    int at(int x, int y) const { return pixels[size_t(y) * 20 + size_t(x)]; }
    int painted() const { return int(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p > 0; })); }
};

// The piece before a dropped vertex is closed on its own: the fill stays
// within it instead of running on to the surface's edge.
TEST(FiniteRasterizer, PiecesAroundADroppedVertexAreFilledOnTheirOwn) {
    Grey_surface s;
    navcore::Finite_rasterizer ras;
    ras.clip_box(0, 0, 20, 20);
    // After the NaN is dropped, (2, 18) starts a new sub-path running straight down to (2, 10). It
    // has no area, so only the triangle (2, 2) (18, 2) (18, 18) is filled.
    Vertex_list path{{{2, 2, M}, {18, 2, L}, {18, 18, L}, {nan, 0, L}, {2, 18, L}, {2, 10, L}, {0, 0, C}}};
    ras.add_path(path);
    s.draw(ras);
    EXPECT_EQ(s.at(14, 5), 255);  // inside the triangle (2,2) (18,2) (18,18)
    // (4, 15) lies inside the path's full outline but below the triangle's diagonal, so filling it
    // would mean the first piece had run on into the rest.
    EXPECT_EQ(s.at(4, 15), 0);    // below its diagonal
    EXPECT_EQ(s.at(1, 1), 0);

    // The same through the single-vertex calls.
    ras.reset();
    ras.move_to_d(2, 2);
    ras.line_to_d(18, 2);
    ras.line_to_d(18, 18);
    ras.line_to_d(inf, -inf);
    ras.line_to_d(2, 18);
    ras.close_polygon();
    s.draw(ras);
    EXPECT_EQ(s.at(14, 5), 255);
    EXPECT_EQ(s.at(4, 15), 0);
}

// After a drawing, a path with nothing finite draws nothing: the last
// shape is not drawn again.
TEST(FiniteRasterizer, APathWithNothingFiniteDrawsNothing) {
    Grey_surface s;
    navcore::Finite_rasterizer ras;
    ras.clip_box(0, 0, 20, 20);
    Vertex_list square{{{2, 2, M}, {10, 2, L}, {10, 10, L}, {2, 10, L}, {0, 0, C}}};
    ras.add_path(square);
    s.draw(ras);
    // The square spans 2 to 10 on each axis, covering pixel columns and rows 2 through 9: 8 by 8 =
    // 64 pixels.
    EXPECT_EQ(s.painted(), 64);
    // Both entry points are checked: add_path, and add_vertex fed one vertex at a time.
    for (bool through_add_path : {true, false}) {
        Vertex_list absurd{{{nan, 2, M}, {inf, 2, L}, {nan, nan, L}, {0, 0, C}}};
        if (through_add_path) {
            ras.add_path(absurd);
        } else {
            for (const Vertex& v : absurd.vertices) ras.add_vertex(v.x, v.y, v.cmd);
        }
        s.draw(ras);
        EXPECT_EQ(s.painted(), 0) << through_add_path;
        // Adding the square again shows the rasterizer still draws after a path that produced
        // nothing.
        ras.add_path(square);
        s.draw(ras);
        EXPECT_EQ(s.painted(), 64) << through_add_path;
    }
}

}  // namespace finite_rasterizer_test
