/*
 * Runs the ndb-dump program on database files made here or by the build, and matches its text and
 * exit status. Small files come from mapbuild's image helpers. They are changed on purpose to
 * check the header, page and metadata output, the refusal of broken or cut files, the --tables
 * listing of a scene, and the --graph listing with its descriptor checks. Each case writes its
 * bytes to a TempDir before the dump runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <json/writer.h>
#include <sstream>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/db_image.h"
#include "mapbuild/scene.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/routing_graph_format.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

using Dump_run = navtest::Command_run;

Dump_run run_dump(const std::string& file, const std::string& options = "") {
    // The options are joined straight onto the quoted file name, so any non-empty options must end
    // in a space, as in "--tables ".
    return navtest::run_command(std::string(NDB_DUMP_PATH) + " " + options + "'" + file + "'");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(NdbDump, PrintsHeaderPagesAndMetadata) {
    navtest::TempDir dir;
    // A metadata-only database with 4096-byte pages, then one page marked as a map block. The dump
    // must name each page's tag and print the metadata JSON.
    mapbuild::Db_image image = mapbuild::make_metadata_db(R"({"props": {"map-id": "demo-town"}})", 4096);
    image.set_page_kind(3, navcore::Store2_page::tag_map_block);
    std::string file = (dir.path() / "town.ndb").string();
    image.write_file(file);
    Dump_run r = run_dump(file);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "magic 0x12345678, header size 120, format 1, page size 4096, first metadata page 1"))
        << r.out;
    EXPECT_TRUE(has(r.out, "pages: 7")) << r.out;
    EXPECT_TRUE(has(r.out, "page 1: tag 5 (metadata), size 4096")) << r.out;
    EXPECT_TRUE(has(r.out, "page 3: tag 3 (map block)")) << r.out;
    EXPECT_TRUE(has(r.out, "\"map-id\" : \"demo-town\"")) << r.out;
}

TEST(NdbDump, RefusesDamagedFiles) {
    navtest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // Flips the low bit of the first byte of page 2. The stored checksum then no longer fits the
    // bytes, and the dump reports a checksum error for that page.
    mapbuild::Db_image crc = mapbuild::make_metadata_db("{}", 4096);
    crc.set_page_kind(2, navcore::Store2_page::tag_map_block);
    crc.page(2)[0] ^= 1;
    crc.keep_checksum(2);
    mapbuild::Db_image wrong_format = mapbuild::make_metadata_db("{}", 4096);
    // The header says format 2, while the dump above shows format 1 for a normal file, so header
    // verification fails.
    wrong_format.header().format_number = 2;
    Case cases[] = {
        {"checksum", crc.bytes(), "page 2: damaged: store-db-error: checksum error"},
        {"format", wrong_format.bytes(), "damaged database: assertion-failed-error: Assertion \"verify_header(fmt)\""},
        {"short", std::string(50, 'x'), "damaged database: shorter than its header"},
    };
    for (const Case& c : cases) {
        Dump_run r = run_dump(dir.write(c.name, c.bytes).string());
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_TRUE(has(r.out, c.expected)) << c.name << ":\n" << r.out;
    }
    // A missing file must give status 1 and the system's reason, not a damage report.
    const std::string missing = (dir.path() / "missing.ndb").string();
    Dump_run r = run_dump(missing);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "ndb-dump: cannot open " + missing + ": No such file or directory")) << r.out;
}

// A map cut short, anywhere, is damage: the length does not fit whole pages,
// the end is not the writer's zero padding, or pages that stay refer to
// pages that are gone. None of it needs a query.
TEST(NdbDump, FindsMapsCutShort) {
    const std::string map = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    const std::string bytes = navtest::read_text(map);
    // The demo-town map must have more than 16 pages of 8192 bytes, so both the half cut and the
    // two-page cut are real cuts.
    ASSERT_GT(bytes.size(), 16u * 8192) << map;
    navtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "folder.ndb");
    struct Case {
        std::string path;
        const char* expected;
    };
    // Half the page count, rounded down, times the page size, so the cut falls on a page boundary.
    // For example, both 40 and 41 pages give 20 * 8192 bytes.
    const size_t half = bytes.size() / 8192 / 2 * 8192;
    const Case cases[] = {
        {dir.write("whole.ndb", bytes).string(), nullptr},
        {dir.write("half.ndb", bytes.substr(0, half)).string(), "beyond the end of the file"},
        {dir.write("odd.ndb", bytes.substr(0, half + 1000)).string(), "cut at 880 bytes into page"},
        {(dir.path() / "folder.ndb").string(), ": Is a directory"},
        // Cut at a page boundary, where the length alone fits the padded
        // form: the first two pages only, and every page but the last.
        {dir.write("two-pages.ndb", bytes.substr(0, 2 * 8192)).string(), "cut at a page boundary"},
        {dir.write("last-gone.ndb", bytes.substr(0, bytes.size() - 8192)).string(), "cut at a page boundary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Dump_run r = run_dump(c.path);
        // The untouched copy must dump with status 0 and no "damaged" in its output.
        if (!c.expected) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_FALSE(has(r.out, "damaged")) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.expected)) << r.out;
    }
}

TEST(NdbDump, ListsTheTablesOfAGeneratedMap) {
    std::string scene = navtest::read_text(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/town.json");
    navtest::TempDir dir;
    std::string file = (dir.path() / "suburb.ndb").string();
    // The second database of the test scene is built and written. The dump lists its languages,
    // layers, name classes and tags.
    mapbuild::build_database(mapbuild::read_scene(scene).at(1)).image.write_file(file);
    Dump_run r = run_dump(file, "--tables ");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : {"languages: 2\n  0 en_US\n  1 RU_ru\n",
                             "layers: 4\n  0 Building (type 1)\n  1 ROAD (type 2)\n  2 admin:city (type 1)\n",
                             "name classes: 1\n  0 Street\n    en_US: \"\" \"\" \"Street\" \"St.\" \"\"\n",
                             "tags: 2\n  0 City (flags 0x4)\n    en_US: \"city\"\n    RU_ru: \"город\"\n    layer admin:city\n"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    // Giving --tables twice must fail.
    EXPECT_NE(run_dump(file, "--tables --tables ").status, 0);
}

TEST(NdbDump, PrintsTheRoutingGraphOrSaysThereIsNone) {
    navtest::TempDir dir;
    mapbuild::Database_spec spec;
    spec.metadata_json = R"({"props": {"map-id": "graph"}})";
    // Three vertices at x 0, 100 and 200, all at y -7, joined by two edges with known ids, flags,
    // speeds and lengths that the dump must print back.
    mapbuild::Graph_spec& g = spec.graph.emplace();
    for (int i = 0; i < 3; ++i) g.vertices.push_back({{100 * i, -7}, false});
    g.edges.push_back({0, 1, 0x1000000000000042ull, 9001, 0x8003, 14, 250});
    g.edges.push_back({1, 2, 0x1000000000000043ull, 9002, 0x0001, 20, 120});
    mapbuild::Built_database db = mapbuild::build_database(spec);
    // The first vertex page, used to build the expected "first page" line in the same form the
    // dump prints.
    uint32_t vertex_page = db.graph->vertex_pages[0];
    Dump_run r = run_dump(dir.write("graph.ndb", db.image.bytes()).string(), "--graph ");
    EXPECT_EQ(r.status, 0) << r.out;
    char first_page[64];
    snprintf(first_page, sizeof first_page, "  vertices: first page 0x%08X (page %u)", 0x4000000u | vertex_page,
             vertex_page);
    for (std::string line : {std::string(first_page), std::string("count 3, page size 8192\n"),
                             std::string("vertex count: 3\nedge count: 2\n"),
                             std::string("vertex 1: edges end 2, x 100, y -7\n"),
                             std::string("edge 0: road 0x1000000000000042, source id 9001, target 1, flags 0x8003 "
                                         "(layer 3), base speed 14 m/s, length 250 m\n")})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;

    // A file with no graph prints "routing graph: none" and still exits with 0.
    Dump_run none = run_dump(dir.write("plain.ndb", mapbuild::make_metadata_db("{}").bytes()).string(), "--graph ");
    EXPECT_EQ(none.status, 0) << none.out;
    EXPECT_TRUE(has(none.out, "routing graph: none")) << none.out;

    // A descriptor whose edges lie beyond the end of the file.
    Json::Value metadata;
    metadata["routing-graph"] = navcore::routing_graph_descriptor_json(db.graph->descriptor);
    // The descriptor is changed so its edges end at page 500, beyond the end of the file, and it
    // is written back as the metadata. The dump must refuse it.
    metadata["routing-graph"]["edges"]["last-page"] = 0x4000000u | 500;
    db.image.write_metadata(Json::writeString(Json::StreamWriterBuilder(), metadata), 1);
    Dump_run damaged = run_dump(dir.write("damaged.ndb", db.image.bytes()).string(), "--graph ");
    EXPECT_NE(damaged.status, 0);
    EXPECT_TRUE(has(damaged.out, "damaged routing graph descriptor: edges: pages beyond the end of the file"))
        << damaged.out;
}

}  // namespace
