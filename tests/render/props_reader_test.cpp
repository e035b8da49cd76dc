/*
 * Tests read_product_props() on JSON props files written to a temporary folder. The first table
 * covers file-level cases: byte order marks, comments, syntax errors, node trees and partial reads
 * on failure. The second table puts one key into the root of the layer display settings to pin how
 * each kind of JSON value converts to each kind of setting. Further tests cover a missing file,
 * counting of image bytes and the nesting limit on the stack of the map-opening thread. Every
 * failure is checked through the logged lines, and on a failed read the values read before the
 * error are kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "navcore/render/image_bytes.h"
#include "navcore/render/props_reader.h"
#include "platform/thread.h"
#include "support/log_capture.h"
#include "support/stack_run.h"
#include "support/temp_dir.h"

namespace {

using navcore::Number_pair;
using navcore::Product_props;
using navcore::Rgba_colour;
using navcore::String;
using navcore::String_list;

// Writes `text` as a props file and reads it; the record and the logged lines
// stay for the checks.
struct Read_result {
    bool ok = false;
    String path;
    navtest::LogCapture* log = nullptr;
};

// The kept path is updated only on success; on failure it keeps its earlier value, here empty.
Read_result read_text(const navtest::TempDir& dir, const std::string& text, Product_props& props, navtest::LogCapture& log) {
    Read_result r;
    r.path = String(dir.write("default.props", text).c_str());
    String kept;
    r.ok = navcore::read_product_props(props, r.path, kept);
    EXPECT_EQ(kept, r.ok ? r.path : String());
    r.log = &log;
    return r;
}

// Builds a String_list from literals, so list settings can be compared in one expression.
String_list list(std::initializer_list<const char*> entries) {
    String_list out;
    for (const char* e : entries) out.emplace_back(e);
    return out;
}

struct Reader_case {
    const char* name;
    std::string text;
    bool ok;
    std::function<void(Product_props&, navtest::LogCapture&)> check;
};

// Lets gtest print a case by its name and not by its bytes.
void PrintTo(const Reader_case& c, std::ostream* os) { *os << c.name; }

class PropsReaderTable : public ::testing::TestWithParam<Reader_case> {};

TEST_P(PropsReaderTable, ReadsAsTheFileSays) {
    const Reader_case& c = GetParam();
    navtest::TempDir dir;
    navtest::LogCapture log;
    Product_props props;
    Read_result r = read_text(dir, c.text, props, log);
    EXPECT_EQ(r.ok, c.ok);
    if (!c.ok) {
        // Every failed read logs a line with this prefix, whatever the cause.
        EXPECT_TRUE(log.contains("read_product_props(): '"));
    }
    c.check(props, log);
}

const std::string bom = "\xEF\xBB\xBF";

void expect_defaults(Product_props& p) {
    EXPECT_TRUE(p.children.empty());
    EXPECT_EQ(p.system.language.peek(), "ru_RU");
    EXPECT_EQ(p.system.voice_name.peek(), "female");
    EXPECT_EQ(p.system.name_search_max_results.peek(), 1000);
    EXPECT_TRUE(p.layer_display.children.empty());
    EXPECT_EQ(p.layer_display.line_width.peek(), "1.0");
    EXPECT_EQ(p.display_mode.map_background_color.peek(), Rgba_colour(255, 255, 255, 255));
    EXPECT_EQ(p.layer_settings.common_name_format.peek(), "full");
}

// In these files a group is an array of a key object followed by an array of child groups, each
// child being such an array in turn; the root array holds the record object, then the list of
// child records, and any further element is ignored.
const Reader_case reader_cases[] = {
    {"EmptyArray", "[]", true, [](Product_props& p, auto&) { expect_defaults(p); }},
    {"ByteOrderMarkOnly", bom + "[]", true, [](Product_props& p, auto&) { expect_defaults(p); }},
    {"ByteOrderMarkBeforeContent", bom + R"j([{"System": [{"Language": "de_DE"}]}])j", true,
     [](Product_props& p, auto&) { EXPECT_EQ(p.system.language.peek(), "de_DE"); }},
    {"CommentsAreAllowed", "// the shipped style\n[{\"System\": [{\"Language\": /* here */ \"fr_FR\"}]}]", true,
     [](Product_props& p, auto&) { EXPECT_EQ(p.system.language.peek(), "fr_FR"); }},
    {"GroupAsPlainObjectChangesNothing", R"j([{"System": {"Language": "de_DE"}}])j", true,
     [](Product_props& p, auto&) { expect_defaults(p); }},
    {"ChildReadsTheRootLanguageThroughItsParent",
     R"j([{"System": [{"Language": "de_DE"}, [[{"Voice name": "male"}, [[{"Language": "fr_FR"}]]]]]}])j", true,
     [](Product_props& p, auto&) {
         // The root System settings own "de_DE"; the child sets only its voice name.
         EXPECT_EQ(p.system.language.peek(), "de_DE");
         ASSERT_EQ(p.system.children.size(), 1u);
         auto& child = *p.system.children[0];
         // The child does not own the language: it reads it through its parent, and get() then
         // returns the parent's "de_DE".
         EXPECT_FALSE(child.language.owned());
         EXPECT_EQ(child.language.get(), "de_DE");
         EXPECT_EQ(child.voice_name.peek(), "male");
         ASSERT_EQ(child.children.size(), 1u);
         EXPECT_EQ(child.children[0]->language.peek(), "fr_FR");
         // The grandchild sets its own language but takes "male" from the child, so inheritance
         // passes down more than one level.
         EXPECT_EQ(child.children[0]->voice_name.peek(), "male");
     }},
    {"JamSpeedCapsAsNumbersFail", R"j([{"System": [{"Jam speed caps (km/h)": [30, 60]}]}])j", false,
     [](Product_props& p, navtest::LogCapture& log) {
         // The list of jam speed caps takes texts only, so numbers fail the read and leave the
         // list at its empty default.
         EXPECT_TRUE(p.system.jam_speed_caps.peek().empty());
         EXPECT_TRUE(log.contains("Jam speed caps (km/h)"));
     }},
    {"JamSpeedCapsAsTexts", R"j([{"System": [{"Jam speed caps (km/h)": ["30", "60"]}]}])j", true,
     [](Product_props& p, auto&) { EXPECT_EQ(p.system.jam_speed_caps.peek(), list({"30", "60"})); }},
    {"IntegerFromAFractionTruncates", R"j([{"System": [{"Name search max. results": 12.9}]}])j", true,
     [](Product_props& p, auto&) { EXPECT_EQ(p.system.name_search_max_results.peek(), 12); }},
    {"IntegerFromTrue", R"j([{"System": [{"Name search max. results": true}]}])j", true,
     [](Product_props& p, auto&) { EXPECT_EQ(p.system.name_search_max_results.peek(), 1); }},
    {"ColourKeepsTheLowByteAndMissingElementsReadAsZero",
     R"j([{"Layer display settings": [{"Line color": [300, 1, 2, 3], "Polygon body color": [9, 8, 7]}]}])j", true,
     [](Product_props& p, auto&) {
         // 300 keeps its low byte, 300 - 256 = 44, and the fourth element missing from the
         // three-element body colour reads as 0.
         EXPECT_EQ(p.layer_display.line_color.peek(), Rgba_colour(44, 1, 2, 3));
         EXPECT_EQ(p.layer_display.polygon_body_color.peek(), Rgba_colour(9, 8, 7, 0));
     }},
    {"NullKeepsTheDefault", R"j([{"System": [{"Voice name": null, "Voice language": "de_DE"}]}])j", true,
     [](Product_props& p, auto&) {
         EXPECT_EQ(p.system.voice_name.peek(), "female");
         EXPECT_EQ(p.system.voice_language.peek(), "de_DE");
     }},
    {"ChildRecordStartsFromTheDefaults",
     R"j([{"System": [{"Language": "de_DE"}]}, [[{"System": [{"Voice name": "male"}]}], [{}, [[{}]]]], "ignored"])j", true,
     [](Product_props& p, auto&) {
         EXPECT_EQ(p.system.language.peek(), "de_DE");
         ASSERT_EQ(p.children.size(), 2u);
         // Records under the root start from the built-in defaults, not from the root record's
         // "de_DE", and their changes do not reach the root.
         EXPECT_EQ(p.children[0]->system.language.peek(), "ru_RU");
         EXPECT_EQ(p.children[0]->system.voice_name.peek(), "male");
         EXPECT_EQ(p.system.voice_name.peek(), "female");
         ASSERT_EQ(p.children[1]->children.size(), 1u);  // read whole, its own children included
     }},
    {"ImageFillsPixelsFromTheFirstOn",
     R"j([{"Layer display settings": [{"Point marker image": {"width": 2, "height": 1, "data": "AQIDBA=="}}]}])j", true,
     [](Product_props& p, auto&) {
         const navcore::Rgba_img& image = p.layer_display.point_marker_image.peek();
         ASSERT_EQ(image.width(), 2);
         ASSERT_EQ(image.height(), 1);
         // An image read from a file has an interval of 0; the data fills pixels from the first
         // on, and pixels it does not reach stay zero.
         EXPECT_EQ(image.interval(), 0);
         EXPECT_EQ(image.pixels()[0], (navcore::Rgba_pixel{1, 2, 3, 4}));
         EXPECT_EQ(image.pixels()[1], navcore::Rgba_pixel{});
     }},
    {"ImageMembersMissingReadAsEmpty", R"j([{"Layer display settings": [{"Line texture": {}}]}])j", true,
     [](Product_props& p, auto&) { EXPECT_TRUE(p.layer_display.line_texture.peek().empty()); }},
    {"ImageDataBeyondItsPixelsFails",
     R"j([{"Layer display settings": [{"Line texture": {"width": 1, "height": 1, "data": "AQIDBAU="}}]}])j", false,
     [](Product_props&, navtest::LogCapture& log) { EXPECT_TRUE(log.contains("assertion-failed")); }},
    {"ImageAboveTheSideLimitFails",
     R"j([{"System": [{"Language": "de_DE"}], "Layer display settings": [{"Packet name": "big",
         "Line texture": {"width": 5000, "height": 5000, "data": ""}}]}])j", false,
     [](Product_props& p, navtest::LogCapture& log) {
         // The oversized image fails the read, but the keys read before it keep their values and
         // the texture stays empty.
         EXPECT_TRUE(log.contains("5000 x 5000"));
         EXPECT_EQ(p.system.language.peek(), "de_DE");
         EXPECT_EQ(p.layer_display.packet_name.peek(), "big");
         EXPECT_TRUE(p.layer_display.line_texture.peek().empty());
     }},
    {"ImageWithHugeSidesFailsWithoutAllocating",
     R"j([{"Layer display settings": [{"Line texture": {"width": 4294967295, "height": 4294967295}}]}])j", false,
     [](Product_props& p, auto&) { EXPECT_TRUE(p.layer_display.line_texture.peek().empty()); }},
    {"RootViewmodesKeepTheirBlanksAndInheritedOnesAreTrimmed",
     R"j([{"Layer display settings": [{"Viewmodes": [" day_1"], "Layers": ["road* "]},
         [[{"Packet name": "child"}], [{"Packet name": "own", "Viewmodes": [" night_1 "]}]]]}])j",
     true,
     [](Product_props& p, navtest::LogCapture& log) {
         // At the root the viewmodes keep their leading blank.
         EXPECT_EQ(p.layer_display.viewmodes.peek(), list({" day_1"}));
         ASSERT_EQ(p.layer_display.children.size(), 2u);
         // The first child sets neither list, so it inherits them with the blanks trimmed, and the
         // trim is logged.
         EXPECT_EQ(p.layer_display.children[0]->viewmodes.peek(), list({"day_1"}));
         EXPECT_EQ(p.layer_display.children[0]->layers.peek(), list({"road*"}));
         // A child's own viewmodes are not trimmed.
         EXPECT_EQ(p.layer_display.children[1]->viewmodes.peek(), list({" night_1 "}));  // as it stands
         EXPECT_TRUE(log.contains("trim_whitespace(): replacing ' day_1' with 'day_1'"));
     }},
    {"AFailingKeyKeepsWhatWasReadBeforeItInReadOrder",
     R"j([{"Layer display settings": [{"Packet name": "p", "Layer enabled": false, "Line width": 5,
         "Stroke lines": false, "Line color": [1, 2, 3, 4], "Key prop name": "k"}]}])j",
     false,
     [](Product_props& p, navtest::LogCapture& log) {
         auto& root = p.layer_display;
         EXPECT_EQ(root.packet_name.peek(), "p");
         EXPECT_EQ(root.line_color.peek(), Rgba_colour(1, 2, 3, 4));
         // Keys are read in the reader's own order, not the file's: "Stroke lines" and "Line
         // color" come before "Line width", so they keep their values, while "Layer enabled" and
         // "Key prop name" come after the failure and stay at their defaults.
         EXPECT_FALSE(root.stroke_lines.peek());   // read before "Line width"
         EXPECT_EQ(root.line_width.peek(), "1.0");  // the failing key
         EXPECT_TRUE(root.layer_enabled.peek());    // read after it
         EXPECT_EQ(root.key_prop_name.peek(), "");
         EXPECT_TRUE(log.contains("\"Line width\": a number where a text is expected"));
     }},
    {"SyntaxErrorIsReportedAndKeepsWhatWasBuilt",
     "[{\"System\": [{\"Language\": \"de_DE\"}],\n \"Display mode settings\": [{\"Packet name\": \"dm\",, }]}]", false,
     [](Product_props& p, navtest::LogCapture& log) {
         // Keys read before the syntax error stay set, even those in the object where the error
         // sits.
         EXPECT_EQ(p.system.language.peek(), "de_DE");
         EXPECT_EQ(p.display_mode.packet_name.peek(), "dm");
         // The syntax error's position is logged by the JSON reader and repeated in the failure
         // line of read_product_props().
         EXPECT_TRUE(log.contains("read_json_properties_file(): * Line 2, Column"));
         EXPECT_TRUE(log.contains("read_product_props(): 'fail-error: JSON syntax error: * Line 2, Column"));
     }},
    {"EmptyFileIsASyntaxError", "", false, [](Product_props& p, auto&) { expect_defaults(p); }},
    {"DisplayModeTreeWithChildren",
     R"j([{"Display mode settings": [{"Viewmodes": ["*"], "Layer order": [" a", "b"]},
         [[{"Packet name": "night", "Viewmodes": ["night_1"], "Map background color": [0, 0, 0, 255]},
           [[{"Packet rank": -1}]]]]]}])j",
     true,
     [](Product_props& p, auto&) {
         auto& root = p.display_mode;
         EXPECT_EQ(root.layer_order.peek(), list({" a", "b"}));
         ASSERT_EQ(root.children.size(), 1u);
         auto& night = *root.children[0];
         // The night node inherits the layer order with the blank trimmed, as inherited lists are.
         EXPECT_EQ(night.layer_order.peek(), list({"a", "b"}));
         EXPECT_EQ(night.map_background_color.peek(), Rgba_colour(0, 0, 0, 255));
         ASSERT_EQ(night.children.size(), 1u);
         EXPECT_EQ(night.children[0]->packet_rank.peek(), -1);
         // The grandchild sets only its rank and takes its viewmodes from the night node.
         EXPECT_EQ(night.children[0]->viewmodes.peek(), list({"night_1"}));
     }},
    {"LayerSettingsChildrenStartWithEmptyLayers",
     R"j([{"Layer settings (non-display)": [{"Packet name": "all", "Layers": ["*"], "Common name format": "brief"},
         [[{"Packet rank": 2}]]]}])j",
     true,
     [](Product_props& p, auto&) {
         auto& root = p.layer_settings;
         EXPECT_EQ(root.layers.peek(), list({"*"}));
         ASSERT_EQ(root.children.size(), 1u);
         // A child of the non-display layer settings starts with empty "Layers" and inherits every
         // other member, as the product_props tests show for a node built in code.
         EXPECT_TRUE(root.children[0]->layers.peek().empty());
         EXPECT_EQ(root.children[0]->common_name_format.peek(), "brief");
         EXPECT_EQ(root.children[0]->packet_name.peek(), "all");
         EXPECT_EQ(root.children[0]->packet_rank.peek(), 2);
     }},
    {"UnknownMembersAndKeysAreIgnored", R"j([{"Sytem": [{"Language": "de_DE"}], "System": [{"Langauge": "x"}]}])j", true,
     [](Product_props& p, auto&) { expect_defaults(p); }},
};

// The third argument names each instance after its case, so a failure shows which row broke.
INSTANTIATE_TEST_SUITE_P(EdgeCases, PropsReaderTable, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row per kind of value and JSON form: what is stored, or that the read
// fails.
struct Conversion_case {
    const char* name;
    // Spliced between the braces of the root key object, so one row can also close that object and
    // open others.
    const char* key_and_value;  // inside the key object of the layer display root
    bool ok;
    std::function<void(navcore::Ld_packet&)> check;
};

void PrintTo(const Conversion_case& c, std::ostream* os) { *os << c.name; }

class PropsConversionTable : public ::testing::TestWithParam<Conversion_case> {};

TEST_P(PropsConversionTable, ConvertsAsTheRuleSays) {
    const Conversion_case& c = GetParam();
    navtest::TempDir dir;
    navtest::LogCapture log;
    Product_props props;
    // For example "Packet rank": -3 becomes [{"Layer display settings": [{"Packet rank": -3}]}].
    Read_result r = read_text(dir, std::string(R"j([{"Layer display settings": [{)j") + c.key_and_value + "}]}]", props, log);
    EXPECT_EQ(r.ok, c.ok);
    if (c.check) c.check(props.layer_display);
}

// Rules pinned below: integers truncate fractions and keep their low 32 bits; numbers are stored
// as single precision; flags are true for non-zero, non-empty text and non-empty containers; text
// accepts strings and booleans but not numbers; a list from a scalar is empty; pairs and colours
// read missing elements as 0.
const Conversion_case conversion_cases[] = {
    // integer
    {"IntegerNegative", R"j("Packet rank": -3)j", true, [](auto& n) { EXPECT_EQ(n.packet_rank.peek(), -3); }},
    {"IntegerKeepsTheLow32Bits", R"j("Packet rank": 4294967297)j", true, [](auto& n) { EXPECT_EQ(n.packet_rank.peek(), 1); }},
    {"IntegerBeyond64BitsFails", R"j("Packet rank": 1e30)j", false, nullptr},
    {"IntegerFromTextFails", R"j("Packet rank": "3")j", false, nullptr},
    // number
    {"NumberFromInteger", R"j("LOD treshold": 3)j", true, [](auto& n) { EXPECT_EQ(n.lod_treshold.peek(), 3.0f); }},
    {"NumberRoundedToSingle", R"j("LOD treshold": 0.1)j", true, [](auto& n) { EXPECT_EQ(n.lod_treshold.peek(), 0.1f); }},
    {"NumberFromFalse", R"j("LOD treshold": false)j", true, [](auto& n) { EXPECT_EQ(n.lod_treshold.peek(), 0.0f); }},
    {"NumberFromTextFails", R"j("LOD treshold": "2")j", false, nullptr},
    // flag
    {"FlagFromNonZeroNumber", R"j("Polygon frames enabled": 2)j", true, [](auto& n) { EXPECT_TRUE(n.polygon_frames_enabled.peek()); }},
    {"FlagFromZero", R"j("Layer enabled": 0)j", true, [](auto& n) { EXPECT_FALSE(n.layer_enabled.peek()); }},
    {"FlagFromNonEmptyText", R"j("Polygon frames enabled": "no")j", true, [](auto& n) { EXPECT_TRUE(n.polygon_frames_enabled.peek()); }},
    {"FlagFromEmptyText", R"j("Layer enabled": "")j", true, [](auto& n) { EXPECT_FALSE(n.layer_enabled.peek()); }},
    {"FlagFromNonEmptyContainer", R"j("Polygon frames enabled": [0])j", true, [](auto& n) { EXPECT_TRUE(n.polygon_frames_enabled.peek()); }},
    {"FlagFromEmptyContainer", R"j("Layer enabled": {})j", true, [](auto& n) { EXPECT_FALSE(n.layer_enabled.peek()); }},
    // text
    {"TextFromTrue", R"j("Key prop value": true)j", true, [](auto& n) { EXPECT_EQ(n.key_prop_value.peek(), "true"); }},
    {"TextFromNumberFails", R"j("Key prop value": 1)j", false, nullptr},
    {"TextFromArrayFails", R"j("Key prop value": ["a"])j", false, nullptr},
    // text list
    {"ListFromNumberIsEmpty", R"j("Layers": 5)j", true, [](auto& n) { EXPECT_TRUE(n.layers.peek().empty()); }},
    {"ListFromTextIsEmpty", R"j("Layers": "road")j", true, [](auto& n) { EXPECT_TRUE(n.layers.peek().empty()); }},
    {"ListFromObjectHasOneEmptyEntryPerMember", R"j("Layers": {"a": 1, "b": 2})j", true,
     [](auto& n) { EXPECT_EQ(n.layers.peek(), list({"", ""})); }},
    {"ListEntriesFromBooleansAndNull", R"j("Layers": [true, null])j", true,
     [](auto& n) { EXPECT_EQ(n.layers.peek(), list({"true", ""})); }},
    // number pair
    {"PairFromNumbers", R"j("Scales": [1000, 5000.5])j", true,
     [](auto& n) { EXPECT_EQ(n.scales.peek(), Number_pair(1000.0f, 5000.5f)); }},
    {"PairMissingSecondReadsZero", R"j("Visible scale": [7])j", true,
     [](auto& n) { EXPECT_EQ(n.visible_scale.peek(), Number_pair(7.0f, 0.0f)); }},
    {"PairFromObjectReadsZeros", R"j("Visible scale": {"first": 1})j", true,
     [](auto& n) { EXPECT_EQ(n.visible_scale.peek(), Number_pair(0.0f, 0.0f)); }},
    {"PairFromNumberFails", R"j("Scales": 5)j", false, nullptr},
    {"PairWithTextFails", R"j("Scales": ["1", 2])j", false, nullptr},
    // colour
    {"ColourNegativeElementFails", R"j("Line color": [-1, 0, 0, 0])j", false, nullptr},
    {"ColourFromTextFails", R"j("Line color": "red")j", false, nullptr},
    {"ColourFractionTruncates", R"j("Line color": [1.9, 2, 3, 255])j", true,
     [](auto& n) { EXPECT_EQ(n.line_color.peek(), Rgba_colour(1, 2, 3, 255)); }},
    // image
    {"ImageFromArrayFails", R"j("Line texture": [2, 1])j", false, nullptr},
    {"ImageNegativeWidthFails", R"j("Line texture": {"width": -2, "height": 1})j", false, nullptr},
    {"ImageDataStopsAtTheFirstForeignCharacter", R"j("Line texture": {"width": 2, "height": 1, "data": "AQID!BAUG"})j", true,
     [](auto& n) {
         // The data stops at the '!', so only three bytes reach the first pixel; its alpha and the
         // whole second pixel stay zero.
         EXPECT_EQ(n.line_texture.peek().pixels()[0], (navcore::Rgba_pixel{1, 2, 3, 0}));
         EXPECT_EQ(n.line_texture.peek().pixels()[1], navcore::Rgba_pixel{});
     }},
    // scale-dependent value
    {"ScaleDependentText", R"j("Line width": "1000:1.0 5000:3.0")j", true,
     [](auto& n) { EXPECT_EQ(n.line_width.peek(), "1000:1.0 5000:3.0"); }},
    // containers where a structure is expected
    {"KeyObjectAsArrayFails", R"j("x": 1}, ["Packet name"], {"y": 2)j", false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rules, PropsConversionTable, ::testing::ValuesIn(conversion_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropsReader, AMissingFileGivesDefaultsAndKeepsThePreviousPath) {
    navtest::TempDir dir;
    navtest::LogCapture log;
    Product_props props;
    String path = String(dir.write("default.props", R"j([{"System": [{"Language": "de_DE"}]}])j").c_str());
    String kept = "previous";
    ASSERT_TRUE(navcore::read_product_props(props, path, kept));
    // On success the kept path is overwritten, whatever it held before.
    EXPECT_EQ(kept, path);
    EXPECT_EQ(props.system.language.peek(), "de_DE");

    String missing = String((dir.path() / "none.props").c_str());
    EXPECT_FALSE(navcore::read_product_props(props, missing, kept));
    // A missing file leaves the previous kept path, but the settings are still reset to the
    // defaults.
    EXPECT_EQ(kept, path);
    expect_defaults(props);
    EXPECT_TRUE(log.contains("read_json_properties_file(" + std::string(missing.c_str()) + ")"));
    EXPECT_TRUE(log.contains("read_product_props(): 'unable-to-open-file-error: cannot open"));
    // Both reads are counted, the failed one included.
    EXPECT_EQ(props.load_count(), 2u);
}

TEST(PropsReader, ImagesReadFromTheFileAreCounted) {
    navtest::TempDir dir;
    navtest::LogCapture log;
    const int64_t before = navcore::image_bytes_in_use();
    Product_props props;
    read_text(dir, R"j([{"Layer display settings": [{"Line texture": {"width": 2, "height": 1, "data": "AQIDBA=="}}]}])j",
              props, log);
    // One 2 x 1 texture adds 8 bytes while props still holds it.
    EXPECT_EQ(navcore::image_bytes_in_use(), before + 8);
}

}  // namespace

namespace {

// The product properties are read on the map-opening thread, whose stack is
// the program's default: a text nested as deep as allowed reads there, one
// level more is refused unread, and no depth overflows the stack.
TEST(PropsReader, NestingIsLimitedTo64LevelsOnTheMapOpeningThreadsStack) {
    // For depth 64: the root array, then 63 opening and 63 closing brackets in the ignored
    // element, the outermost of which is level 2.
    auto nested = [](size_t depth) {
        // The root array is the first level; the rest lies in an element
        // that the reader ignores.
        return R"j([{"System": [{"Language": "de_DE"}]}, [], )j" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "]";
    };
    const struct {
        size_t depth;
        bool read;
    } cases[] = {{64, true}, {65, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        navtest::TempDir dir;
        const String path = String(dir.write("default.props", nested(c.depth)).c_str());
        // Runs the read on a stack of the size a program thread gets by default; the ASSERT checks
        // that the run itself completed.
        ASSERT_TRUE(navtest::run_on_stack(platform::program_thread_stack_size(0), [&] {
            navtest::LogCapture log;
            Product_props props;
            String kept;
            EXPECT_EQ(navcore::read_product_props(props, path, kept), c.read);
            // A refused text is not read at all, so even the language that comes before the deep
            // element keeps its default.
            EXPECT_EQ(props.system.language.peek(), c.read ? "de_DE" : "ru_RU");
            if (!c.read) {
                EXPECT_TRUE(log.contains("nested deeper than 64 levels"));
            }
        }));
    }
}

}  // namespace
