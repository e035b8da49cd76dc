/*
 * Tests copy_display_trees, which clones a Product_props record's layer-display and display-mode
 * trees into a Display_trees with its own arena. The tests check that node names and nesting
 * survive, and that values a node owns are copied. Values a node shares point at the copy of their
 * owner. Reads and writes through a copy stay inside it, the load count travels with the copy, and
 * a copy's memory goes with it rather than into the process-wide arena. A Render_manager picks up
 * a style that is read again. Each test reads the same style text into a temporary folder through
 * read_style.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navcore/render/props_arena.h"
#include "navcore/render/props_reader.h"
#include "navcore/render/render_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Display_trees;
using navcore::Ld_packet;
using navcore::Product_props;
using navcore::Rgba_colour;
using navcore::String;

// Layer tree: root sets line width 2 and has children roads and water, and roads has the child
// major with its own line colour. Display-mode tree: dm with the single child night. The tests
// reach roads as root.children[0] and major as roads.children[0], so they rely on this order.
const char* const style = R"j([{"Layer display settings": [{"Packet name": "root", "Line width": "2"},
    [[{"Packet name": "roads", "Layers": ["road*"]},
      [[{"Packet name": "major", "Line color": [1, 2, 3, 255]}]]],
     [{"Packet name": "water"}]]],
  "Display mode settings": [{"Packet name": "dm"}, [[{"Packet name": "night"}]]]}])j";

// Writes the text as default.props in the folder and expects read_product_props to succeed. It
// returns the written path, and the third argument's output is dropped.
String read_style(const navtest::TempDir& dir, Product_props& props, const char* text) {
    String path = String(dir.write("default.props", text).c_str());
    String kept;
    EXPECT_TRUE(navcore::read_product_props(props, path, kept));
    return path;
}

// Pre-order walk: a node's name comes before its children's, in child order, so the style above
// yields root, roads, major, water.
void collect_names(Ld_packet& node, std::vector<std::string>& names) {
    names.emplace_back(node.packet_name.peek().c_str());
    for (Ld_packet* child : node.children) collect_names(*child, names);
}

TEST(DisplayTreesCopy, KeepsTheNodesAndTheirSharing) {
    navtest::TempDir dir;
    Product_props props;
    read_style(dir, props, style);
    Display_trees copy = navcore::copy_display_trees(props);

    std::vector<std::string> source_names, copy_names;
    collect_names(props.layer_display, source_names);
    collect_names(*copy.layer_display, copy_names);
    EXPECT_EQ(copy_names, (std::vector<std::string>{"root", "roads", "major", "water"}));
    EXPECT_EQ(copy_names, source_names);
    ASSERT_EQ(copy.display_mode->children.size(), 1u);
    EXPECT_EQ(copy.display_mode->children[0]->packet_name.peek(), "night");

    Ld_packet& root = *copy.layer_display;
    Ld_packet& roads = *root.children[0];
    Ld_packet& major = *roads.children[0];
    // The copy's root is a new node, not the record's own root.
    EXPECT_NE(&root, &props.layer_display);
    // Own values are copies; shared ones point at the copy of their owner.
    EXPECT_TRUE(root.line_width.owned());
    // root set line width 2 itself, so the copy holds its own value at a new address rather than
    // the source's.
    EXPECT_NE(root.line_width.address(), props.layer_display.line_width.address());
    EXPECT_FALSE(major.line_width.owned());
    // major sets no line width, so it shares its owner's value, which is the copy's root and not
    // the source root.
    EXPECT_EQ(major.line_width.address(), root.line_width.address());
    EXPECT_EQ(major.scales.address(), root.scales.address());
    // No packet sets scales, so roads and major both point at the copy root's.
    EXPECT_FALSE(roads.scales.owned());
    EXPECT_TRUE(major.line_color.owned());
    EXPECT_EQ(major.line_color.peek(), Rgba_colour(1, 2, 3, 255));

    // A copied child still follows its copied parent for what it shares.
    root.line_width.get() = "7";
    EXPECT_EQ(major.line_width.peek(), "7");
    EXPECT_EQ(props.layer_display.line_width.peek(), "2");
    EXPECT_EQ(props.layer_display.children[0]->children[0]->line_width.peek(), "2");
}

TEST(DisplayTreesCopy, ReadsAndWritesThroughACopyStayInIt) {
    navtest::TempDir dir;
    Product_props props;
    read_style(dir, props, style);
    Display_trees first = navcore::copy_display_trees(props);
    Display_trees second = navcore::copy_display_trees(props);

    Ld_packet& source_major = *props.layer_display.children[0]->children[0];
    Ld_packet& first_major = *first.layer_display->children[0]->children[0];
    Ld_packet& second_major = *second.layer_display->children[0]->children[0];

    // A first read detaches only the copy.
    first_major.legend_font_name.get();
    EXPECT_TRUE(first_major.legend_font_name.owned());
    EXPECT_FALSE(source_major.legend_font_name.owned());
    EXPECT_FALSE(second_major.legend_font_name.owned());

    // A write to an owned value and a write to the display-mode layer order go into the first copy
    // only; the source and the second copy still read as the style gave them.
    first_major.line_color.get() = Rgba_colour(9, 9, 9, 9);
    first.display_mode->layer_order.get().push_back("road major");
    EXPECT_EQ(source_major.line_color.peek(), Rgba_colour(1, 2, 3, 255));
    EXPECT_EQ(second_major.line_color.peek(), Rgba_colour(1, 2, 3, 255));
    EXPECT_TRUE(props.display_mode.layer_order.peek().empty());
    EXPECT_TRUE(second.display_mode->layer_order.peek().empty());
}

TEST(DisplayTreesCopy, TheLoadCountRisesWithEveryReadAndTravelsWithTheCopy) {
    navtest::TempDir dir;
    navtest::LogCapture log;
    Product_props props;
    // A record that has never been read gives a copy with a load count of 0.
    EXPECT_EQ(navcore::copy_display_trees(props).load_count, 0u);

    read_style(dir, props, style);
    EXPECT_EQ(props.load_count(), 1u);
    Display_trees copy = navcore::copy_display_trees(props);
    EXPECT_EQ(copy.load_count, 1u);

    String kept;
    // The file is never written, so the read fails, yet the count still rises from 1 to 2, and the
    // malformed text below takes it to 3.
    EXPECT_FALSE(navcore::read_product_props(props, String((dir.path() / "missing.props").c_str()), kept));
    EXPECT_EQ(props.load_count(), 2u);
    EXPECT_FALSE(navcore::read_product_props(props, String(dir.write("bad.props", "[{").c_str()), kept));
    EXPECT_EQ(props.load_count(), 3u);
    // The copy is its own: the reloads emptied the record, not the copy.
    EXPECT_TRUE(props.layer_display.children.empty());
    ASSERT_EQ(copy.layer_display->children.size(), 2u);
    EXPECT_EQ(copy.layer_display->children[1]->packet_name.peek(), "water");
}

// Renderers come and go for the life of the program: what their copies and
// the values first read through them take must go with them, not pile up in
// the process-wide arena.
TEST(DisplayTreesCopy, ACopyAndWhatIsReadThroughItGoWithIt) {
    navtest::TempDir dir;
    Product_props props;
    read_style(dir, props, style);
    // The count is taken after the read, so any later growth could come only from the copy and the
    // renderers below.
    const size_t shared_blocks = navcore::props_arena().block_count();
    {
        Display_trees copy = navcore::copy_display_trees(props);
        Ld_packet& major = *copy.layer_display->children[0]->children[0];
        ASSERT_FALSE(major.legend_font_name.owned());
        major.legend_font_name.get();
        // Props_arena::holding maps an address to the arena holding it. The value detached by the
        // first read and the node itself both live in the copy's own arena, which leaves with the
        // copy at the closing brace.
        EXPECT_EQ(navcore::Props_arena::holding(major.legend_font_name.address()), copy.arena.get());
        EXPECT_EQ(navcore::Props_arena::holding(&major), copy.arena.get());
    }
    // Fifty renderers, each switching display mode between night and day and writing a colour into
    // every top-level layer node; none may leave a block in the shared arena.
    for (int i = 0; i < 50; ++i) {
        navcore::Render_manager rm(&props);
        rm.set_display_mode(1, i % 2 ? "night" : "day");
        for (Ld_packet* child : rm.layer_display_root().children) child->line_color.get() = Rgba_colour(4, 5, 6, 255);
    }
    EXPECT_EQ(navcore::props_arena().block_count(), shared_blocks);
}

TEST(DisplayTreesCopy, ARendererTakesTheStyleReadAgainAndForgetsTheOld) {
    navtest::TempDir dir;
    Product_props props;
    read_style(dir, props, style);
    navcore::Render_manager rm(&props);
    rm.set_display_mode(1, "night");
    // The first style has no display-mode packet with viewmodes, so any scheme name falls back to
    // the root.
    EXPECT_EQ(rm.get_display_mode_entry("dusk_1").packet_name, String("dm"));  // no such scheme: the root
    rm.layer_display_root().children[0]->line_color.get() = Rgba_colour(9, 9, 9, 9);
    const uint32_t first_load = rm.packets_load_count();

    // The second style has one layer child, rail, and a display-mode child dusk whose Viewmodes
    // pattern matches dusk_1.
    read_style(dir, props, R"j([{"Layer display settings": [{"Packet name": "root"}, [[{"Packet name": "rail"}]]],
        "Display mode settings": [{"Packet name": "dm"}, [[{"Packet name": "dusk", "Viewmodes": ["dusk_*"]}]]]}])j");
    rm.completed_render_order = 3;  // as after a render cut short
    // The same call as before is where the renderer is expected to notice the new load count,
    // rebuild its trees and set completed_render_order back to -1.
    rm.set_display_mode(1, "night");
    EXPECT_NE(rm.packets_load_count(), first_load);
    EXPECT_EQ(rm.completed_render_order, -1);
    ASSERT_EQ(rm.layer_display_root().children.size(), 1u);
    EXPECT_EQ(rm.layer_display_root().children[0]->packet_name.peek(), "rail");
    // rail is a fresh node, so the colour written to the old roads node is not carried over.
    EXPECT_NE(rm.layer_display_root().children[0]->line_color.get(), Rgba_colour(9, 9, 9, 9));
    EXPECT_EQ(rm.get_display_mode_entry("dusk_1").packet_name, String("dusk"));
}

}  // namespace
