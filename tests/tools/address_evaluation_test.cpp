// ndb-check --addresses: the address evaluation against OpenStreetMap data,
// run as its own process on maps that mapgen built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

using navtest::Command_run;
using navtest::run_command;

const std::string addresses_osm = std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/addresses.osm";

std::string shell_arg(const std::string& s) { return "'" + s + "'"; }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The address test data built by mapgen once for the suite.
class Address_evaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new navtest::TempDir;
        map_ = new std::string((dir_->path() / "addresses.ndb").string());
        built_ = new Command_run(run_command(std::string(MAPGEN_PATH) + " " + shell_arg(addresses_osm) + " " + shell_arg(*map_)));
    }
    static void TearDownTestSuite() {
        delete built_;
        delete map_;
        delete dir_;
    }
    static Command_run check(const std::string& args) {
        return run_command(std::string(NDB_CHECK_PATH) + " " + args);
    }
    static navtest::TempDir* dir_;
    static std::string* map_;
    static Command_run* built_;
};
navtest::TempDir* Address_evaluation::dir_ = nullptr;
std::string* Address_evaluation::map_ = nullptr;
Command_run* Address_evaluation::built_ = nullptr;

TEST_F(Address_evaluation, ReportsEveryAddressAndTheMissesByCause) {
    ASSERT_EQ(built_->status, 0) << built_->out;
    const Command_run run = check(shell_arg(*map_) + " --addresses " + shell_arg(addresses_osm));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(built_->out, "addresses: 28 attached, 0 not attached, 1 streets without a road")) << built_->out;
    for (const char* line : {"addresses asked: 28\n", "answered: 28 (100.0 %)",
                             "right house first (within 30 m): 28 (100.0 %)",
                             "right house anywhere in the reply: 28 (100.0 %)", "time per query: median ",
                             "miss: no answer: ", "miss: another house first: ", "miss: no street of that name: ",
                             "miss: position off by more than 30 m: ", "miss: shadowed by a point of interest: 0\n",
                             "miss: not attached at build: 0\n", "ndb-check: no errors"})
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
}

// A city cut out of its country (a place node, no place polygon, streets
// whose roads lie outside the cut, stops named like streets), built with a
// category table of stops: every address attached and found. Asked for
// addresses the map lacks, the misses say why: a point of interest named
// like the street is all the search finds, or the builder filed no house of
// that number under a street of that name.
TEST_F(Address_evaluation, CityCutOutAndTheMissesOfAddressesTheMapLacks) {
    const std::string data = std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/";
    const std::string city = (dir_->path() / "city.ndb").string();
    const Command_run built = run_command(std::string(MAPGEN_PATH) + " --categories " +
                                          shell_arg(data + "stop_categories.json") + " " +
                                          shell_arg(data + "city_cutout.osm") + " " + shell_arg(city));
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_TRUE(has(built.out, "addresses: 29 attached, 0 not attached, 3 streets without a road, 7 attached above "
                               "every settlement, 0 numbers without a street name\n"))
        << built.out;
    struct Case {
        std::string addresses;
        std::vector<const char*> lines;
    } cases[] = {
        {data + "city_cutout.osm",
         {"addresses asked: 29\n", "right house anywhere in the reply: 29 (100.0 %)",
          // "улица Лесная 12" and "Улица Лесная 12" out of town: two houses the
          // text alone cannot tell apart.
          "right house first (within 30 m): 28 (96.6 %)", "miss: another house first: 1\n",
          "miss: shadowed by a point of interest: 0\n", "miss: not attached at build: 0\n"}},
        {std::string(NAV_SOURCE_DIR) + "/tests/tools/data/city_cutout_absent_addresses.osm",
         {"addresses asked: 4\n", "right house first (within 30 m): 1 (25.0 %)", "miss: no answer: 0\n",
          "miss: shadowed by a point of interest: 1\n",
          "  \"Вокзальная улица 3\": found Городок, Вокзальная улица (poi:railway station)\n",
          "miss: not attached at build: 2\n", "  \"улица Несуществующая 1\": no street of the name\n",
          "  \"улица Лесная 77\": the street holds no house 77\n"}},
    };
    for (const Case& c : cases) {
        const Command_run run = check(shell_arg(city) + " --addresses " + shell_arg(c.addresses));
        EXPECT_EQ(run.status, 0) << run.out;
        for (const char* line : c.lines) EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    }
}

// Wrong usage and unreadable data exit 2; a hit rate below --min-hit exits 1
// (the demo town holds none of the test data's streets).
TEST_F(Address_evaluation, ExitCodes) {
    ASSERT_EQ(built_->status, 0) << built_->out;
    const std::string demo = std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb";
    const std::string missing = (dir_->path() / "missing.osm.pbf").string();
    const std::string broken = dir_->write("broken.osm", "<osm><node id='1' lat='x'").string();
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {shell_arg(*map_) + " --addresses " + shell_arg(missing), 2, "cannot read"},
        {shell_arg(*map_) + " --addresses " + shell_arg(broken), 2, "cannot read"},
        {shell_arg(*map_) + " --min-hit 50", 2, "usage: ndb-check"},
        {shell_arg(*map_) + " --addresses " + shell_arg(addresses_osm) + " --min-hit 101", 2, "usage: ndb-check"},
        {shell_arg(*map_) + " --addresses " + shell_arg(addresses_osm) + " --min-hit x", 2, "usage: ndb-check"},
        {shell_arg(demo) + " --addresses " + shell_arg(addresses_osm) + " --min-hit 10", 1, "below 10.0 %"},
        {shell_arg(demo) + " --addresses " + shell_arg(addresses_osm), 0, "right house first (within 30 m): 0 (0.0 %)"},
    };
    for (const Case& c : cases) {
        const Command_run run = check(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_TRUE(has(run.out, c.says)) << c.args << "\n" << run.out;
    }
}

}  // namespace
