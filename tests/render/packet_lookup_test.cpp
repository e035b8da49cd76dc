/*
 * Tests how a packet is chosen for a layer, style set and scale, and for a style set alone in
 * display mode. Each test writes a style text to a temporary props file and reads it into
 * Product_props. It then builds a Render_manager over those props and asks
 * get_effective_ld_packet_aux or get_effective_dm_packet for a packet reference and its name. A
 * table-driven suite covers selector matching and rank and tree-order tie-breaking. Other tests
 * check the renderer's caches, style values, that writes stay in the renderer's own packets,
 * display-mode choice, and two renderers queried on two threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "navcore/render/packet_lookup.h"
#include "navcore/render/props_reader.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Ld_packet;
using navcore::Product_props;
using navcore::Render_manager;
using navcore::String;

// A record read from a style text, and a renderer over it.
struct Styled {
    // The props must read successfully before the renderer is built over them. The renderer keeps
    // a pointer to props, and the member order (dir, props, rm) destroys rm first, so the props
    // outlive it.
    explicit Styled(const std::string& text) {
        String path = String(dir.write("default.props", text).c_str());
        String kept;
        EXPECT_TRUE(navcore::read_product_props(props, path, kept));
        rm = std::make_unique<Render_manager>(&props);
    }
    std::string choose(const std::string& layer, const std::string& style_set, float scale) {
        String name;
        // The name comes back through an out parameter. Checking it against the packet's own
        // packet_name makes every choice assert that the two agree.
        Ld_packet& p = navcore::get_effective_ld_packet_aux(*rm, layer, style_set, scale, name);
        EXPECT_EQ(name, p.packet_name.peek());
        return name.c_str();
    }
    navtest::TempDir dir;
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

// Wraps the children in a root packet named "root", which is what a lookup returns when no child
// applies. Each child is a JSON array holding a settings object and, optionally, a list of its own
// children, so children must be comma-separated arrays.
std::string style(const std::string& children) {
    return R"j([{"Layer display settings": [{"Packet name": "root"}, [)j" + children + "]]}]";
}

struct Choice_case {
    const char* name;
    std::string children;
    const char* layer;
    const char* style_set;
    float scale;
    const char* chosen;  // "root": nothing applies
};

// Makes gtest print only the case name for a failing parameter, instead of dumping the struct's
// bytes.
void PrintTo(const Choice_case& c, std::ostream* os) { *os << c.name; }

class PacketChoice : public ::testing::TestWithParam<Choice_case> {};

// A lookup logs only when it matches nothing. A chosen child must leave no log line for this layer
// and style set, while falling back to root logs the call and "match failed".
TEST_P(PacketChoice, ChoosesAsTheSelectorsAndRanksSay) {
    const Choice_case& c = GetParam();
    Styled s(style(c.children));
    navtest::LogCapture log;
    EXPECT_EQ(s.choose(c.layer, c.style_set, c.scale), c.chosen);
    const bool failed = std::string(c.chosen) == "root";
    EXPECT_EQ(log.contains("get_effective_ld_packet_aux(" + std::string(c.layer) + ", " + c.style_set), failed);
    if (failed) EXPECT_TRUE(log.contains("): match failed"));
}

// Spans every tested scale. A packet with no Scales never applies (the first case below), so every
// case that should match carries this.
const std::string all_scales = R"j("Scales": [0, 1e12])j";

// Per the expectations, a lower Packet rank wins whatever its position, and rank -1 beats a packet
// with no rank. On equal rank the first packet in pre-order wins, parent before child. A child
// that sets only a rank or a colour still matches through its parent's selectors. Layer patterns
// ignore case and take '*' and '?'. Scales are half-open: [1000, 5000] accepts 1000 and 4999.9 but
// not 999 or 5000.
const Choice_case choice_cases[] = {
    {"WithoutScalesNeverApplies", R"j([{"Packet name": "a", "Viewmodes": ["*"], "Layers": ["*"]}])j", "roads", "day_1", 1000,
     "root"},
    {"EqualRanksFirstInPreOrder",
     "[{\"Packet name\": \"a\", \"Viewmodes\": [\"*\"], \"Layers\": [\"r*\"], " + all_scales + "}], "
     "[{\"Packet name\": \"b\", \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales + "}]",
     "roads", "day_1", 1000, "a"},
    {"ParentBeforeItsChildOnEqualRank",
     "[{\"Packet name\": \"parent\", \"Viewmodes\": [\"day_1\"], \"Layers\": [\"roads\"], " + all_scales +
         "}, [[{\"Packet name\": \"child\", \"Scales\": [0, 5000]}]]]",
     "roads", "day_1", 1000, "parent"},
    {"ChildSettingOnlyLineColourLosesToItsParent",
     "[{\"Packet name\": \"parent\", \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales +
         "}, [[{\"Packet name\": \"child\", \"Line color\": [1, 2, 3, 255]}]]]",
     "water", "night_1", 20000, "parent"},
    {"ChildWithALowerRankWins",
     "[{\"Packet name\": \"parent\", \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], \"Packet rank\": 2, " + all_scales +
         "}, [[{\"Packet name\": \"child\", \"Packet rank\": 1}]]]",
     "water", "night_1", 20000, "child"},
    {"LowerRankWinsWhicheverComesFirst",
     "[{\"Packet name\": \"five\", \"Packet rank\": 5, \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales + "}], "
     "[{\"Packet name\": \"three\", \"Packet rank\": 3, \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales + "}]",
     "x", "day_1", 1, "three"},
    {"NegativeRankWinsOverZero",
     "[{\"Packet name\": \"zero\", \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales + "}], "
     "[{\"Packet name\": \"minus\", \"Packet rank\": -1, \"Viewmodes\": [\"*\"], \"Layers\": [\"*\"], " + all_scales + "}]",
     "x", "day_1", 1, "minus"},
    {"StarViewmodeAppliesToEveryStyleSet",
     "[{\"Packet name\": \"any\", \"Viewmodes\": [\"*\"], \"Layers\": [\"x\"], " + all_scales + "}]", "x", "some_other_7",
     1, "any"},
    {"LayerPatternsIgnoreCase", "[{\"Packet name\": \"roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"Road*\"], " + all_scales + "}]",
     "roads", "day_1", 1, "roads"},
    {"RoadStarMatchesRoadPrimary",
     "[{\"Packet name\": \"roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"road*\"], " + all_scales + "}]",
     "Road primary", "day_1", 1, "roads"},
    {"RoadStarMatchesRoad", "[{\"Packet name\": \"roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"road*\"], " + all_scales + "}]",
     "road", "day_1", 1, "roads"},
    {"QuestionMarkMatchesOneLetter",
     "[{\"Packet name\": \"q\", \"Viewmodes\": [\"*\"], \"Layers\": [\"?oad\"], " + all_scales + "}]", "load", "day_1", 1,
     "q"},
    {"QuestionMarkDoesNotMatchAPoint",
     "[{\"Packet name\": \"q\", \"Viewmodes\": [\"*\"], \"Layers\": [\"?oad\"], " + all_scales + "}]", ".oad", "day_1", 1,
     "root"},
    {"ViewmodeMustMatch", "[{\"Packet name\": \"day\", \"Viewmodes\": [\"day_*\"], \"Layers\": [\"*\"], " + all_scales + "}]",
     "x", "night_1", 1, "root"},
    {"EmptyLayersMatchNothing", "[{\"Packet name\": \"none\", \"Viewmodes\": [\"*\"], " + all_scales + "}]", "x", "day_1", 1,
     "root"},
    {"ScalesIncludeTheirLowerBound",
     R"j([{"Packet name": "s", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [1000, 5000]}])j", "x", "day_1", 1000, "s"},
    {"ScalesIncludeJustBelowTheUpperBound",
     R"j([{"Packet name": "s", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [1000, 5000]}])j", "x", "day_1", 4999.9f, "s"},
    {"ScalesExcludeTheUpperBound",
     R"j([{"Packet name": "s", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [1000, 5000]}])j", "x", "day_1", 5000, "root"},
    {"ScalesExcludeBelowTheLowerBound",
     R"j([{"Packet name": "s", "Viewmodes": ["*"], "Layers": ["*"], "Scales": [1000, 5000]}])j", "x", "day_1", 999, "root"},
};

// Uses each case's name as the test name, so names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Selectors, PacketChoice, ::testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// "road major" matches "road*" at scale 3000. The result is the child of the renderer's own root,
// not the packet held in props.
TEST(PacketLookup, AnswersFromTheRenderersCachesAndOwnCopy) {
    Styled s(style("[{\"Packet name\": \"roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"road*\"], " + all_scales +
                   ", \"Line width\": \"1000:1.0 5000:3.0\", \"Polygon frame width\": \"2.5\"}]"));
    String name;
    Ld_packet& p = navcore::get_effective_ld_packet_aux(*s.rm, "road major", "day_1", 3000, name);
    EXPECT_EQ(&p, s.rm->layer_display_root().children[0]);
    EXPECT_NE(&p, s.props.layer_display.children[0]);
    // The choice is cached per style set and per layer plus style set. The second key is the two
    // strings joined with no separator, "road major" + "day_1", and a repeat call returns the same
    // address.
    EXPECT_EQ(s.rm->ld_packets_by_style_set.count("day_1"), 1u);
    EXPECT_EQ(s.rm->ld_packets_by_layer_and_style_set.count("road majorday_1"), 1u);
    EXPECT_EQ(&navcore::get_effective_ld_packet_aux(*s.rm, "road major", "day_1", 3000, name), &p);

    // Style values: one number at every scale; points as written.
    for (float x : {1.0f, 3000.0f, 1e9f}) EXPECT_EQ(navcore::style_value_at_scale(*s.rm, p.polygon_frame_width.get(), x), 2.5f);
    // Called only to fill style_points_cache; the value is not checked. "1000:1.0 5000:3.0" is
    // cached as two (scale, value) points.
    navcore::style_value_at_scale(*s.rm, p.line_width.get(), 2000);
    EXPECT_EQ(s.rm->style_points_cache.at(p.line_width.get()),
              (navcore::Style_points{{1000.0f, 1.0f}, {5000.0f, 3.0f}}));
    // Linear between the points: at 3000, 1.0 + (3000 - 1000) / (5000 - 1000) × (3.0 - 1.0) = 2.0.
    EXPECT_FLOAT_EQ(navcore::style_value_at_scale_linear_0(*s.rm, p.line_width.get(), 3000), 2.0f);

    // Reading through the chosen packet copies; the parent keeps its value.
    p.line_color.get() = navcore::Rgba_colour(9, 9, 9, 255);
    EXPECT_EQ(s.rm->layer_display_root().line_color.peek(), navcore::Rgba_colour(0, 0, 0, 255));
    EXPECT_EQ(s.props.layer_display.children[0]->line_color.peek(), navcore::Rgba_colour(0, 0, 0, 255));
}

// "day flat" (rank 1) is a child of "day" (rank 2). "day_1" matches both and the lower rank wins,
// "day_2" matches only "day", and "Night_1" matches "night_*" despite the capital. "dusk_1"
// matches nothing and returns the display-mode root without logging, unlike the layer lookup.
TEST(PacketLookup, DisplayModePackets) {
    Styled s(R"j([{"Display mode settings": [{"Packet name": "root"},
        [[{"Packet name": "day", "Viewmodes": ["day_*"], "Packet rank": 2}, [[{"Packet name": "day flat", "Viewmodes": ["day_1"], "Packet rank": 1}]]],
         [{"Packet name": "night", "Viewmodes": ["night_*"]}]]]}])j");
    navtest::LogCapture log;
    String name;
    EXPECT_EQ(&navcore::get_effective_dm_packet(*s.rm, "day_1", name), s.rm->display_mode_root().children[0]->children[0]);
    EXPECT_EQ(name, "day flat");
    navcore::get_effective_dm_packet(*s.rm, "day_2", name);
    EXPECT_EQ(name, "day");
    navcore::get_effective_dm_packet(*s.rm, "Night_1", name);
    EXPECT_EQ(name, "night");
    EXPECT_EQ(&navcore::get_effective_dm_packet(*s.rm, "dusk_1", name), &s.rm->display_mode_root());
    EXPECT_EQ(name, "root");
    EXPECT_TRUE(log.lines().empty());  // no match is silent here
}

// Two renderers share one props object, and each is driven by its own thread. Scale 1000 falls in
// [0, 5000) and picks "roads"; 9000 falls in [5000, 1e9) and picks "far roads". Each ok flag is
// written by one thread and read only after join.
TEST(PacketLookup, TwoRenderersOnTwoThreadsGetTheirOwnAnswers) {
    Styled s(style("[{\"Packet name\": \"roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"road*\"], \"Scales\": [0, 5000]}], "
                   "[{\"Packet name\": \"far roads\", \"Viewmodes\": [\"*\"], \"Layers\": [\"road*\"], \"Scales\": [5000, 1e9]}]"));
    // Declared after s, so it is destroyed before the props it points to.
    Render_manager other(&s.props);
    auto run = [](Render_manager* rm, float scale, const char* expected, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; ++i) {
            String name;
            Ld_packet& p = navcore::get_effective_ld_packet_aux(*rm, i % 2 ? "road major" : "road minor", "day_1", scale, name);
            if (name != expected || p.packet_name.peek() != expected) *ok = false;
        }
    };
    bool near_ok = false, far_ok = false;
    std::thread near(run, s.rm.get(), 1000.0f, "roads", &near_ok);
    std::thread far(run, &other, 9000.0f, "far roads", &far_ok);
    near.join();
    far.join();
    EXPECT_TRUE(near_ok);
    EXPECT_TRUE(far_ok);
    String name;
    // After the threads finish, each renderer still answers from its own tree: children[0] for the
    // near scale, children[1] for the far one. "road" is a layer key neither thread used.
    EXPECT_EQ(&navcore::get_effective_ld_packet_aux(*s.rm, "road", "day_1", 1000, name), s.rm->layer_display_root().children[0]);
    EXPECT_EQ(&navcore::get_effective_ld_packet_aux(other, "road", "day_1", 9000, name), other.layer_display_root().children[1]);
}

}  // namespace
