// The address search on a city cut out of its country, as OpenStreetMap
// extracts of cities are (tests/dataset/data/city_cutout.osm, mapped as
// mapgen maps it with a category table of stops): a place node and no
// place polygon, stops named after the street they stand on, addresses
// whose street has no road in the cut-out, and house numbers written with
// number words and separators.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <json/value.h>

#include "mapbuild/category_table.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/store2/map_host.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

const std::string data_dir = std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/";

class Find_address_city_cutout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new navtest::TempDir;
        mapbuild::Mapping_options options;
        options.categories = mapbuild::read_category_table(data_dir + "stop_categories.json");
        const mapbuild::Osm_extract extract = mapbuild::read_osm_file(data_dir + "city_cutout.osm", {}, options.categories);
        summary_ = new mapbuild::Map_summary;
        const std::string bytes =
            mapbuild::build_database(mapbuild::map_osm_extract(extract, options, *summary_)).image.bytes();
        path_ = new std::string(dir_->write("city.ndb", bytes).string());
    }
    static void TearDownTestSuite() {
        delete path_;
        delete summary_;
        delete dir_;
    }
    void SetUp() override { slot_ = navcore::open_map_database(*path_); }
    void TearDown() override { navcore::close_map_database(slot_); }

    static Json::Value find(const std::string& text, int max_results = 0) {
        Json::Value args, reply;
        args["query"] = text;
        if (max_results) args["maxResults"] = max_results;
        EXPECT_TRUE(zozodi::CApiDispatcher::instance().call("zozodi.api.geocoding.findAddress", args, reply))
            << text << ": " << reply.toStyledString();
        return reply;
    }
    // "street, number" (or "street") of an entry's address, the city's name
    // left out.
    static std::string address_of(const Json::Value& entry) {
        const std::string address = entry["formattedAddress"].asString();
        const std::string city = "Городок, ";
        return address.rfind(city, 0) == 0 ? address.substr(city.size()) : address;
    }
    static std::string first(const Json::Value& reply) {
        return reply.isArray() && !reply.empty() ? address_of(reply[0]) : "(none)";
    }

    static navtest::TempDir* dir_;
    static std::string* path_;
    static mapbuild::Map_summary* summary_;
    uint32_t slot_ = 0;
};
navtest::TempDir* Find_address_city_cutout::dir_ = nullptr;
std::string* Find_address_city_cutout::path_ = nullptr;
mapbuild::Map_summary* Find_address_city_cutout::summary_ = nullptr;

struct Case {
    const char* query;
    const char* first;  // "street, number" of the first entry
    bool exact;         // its "hasFullMatch"
};

void check(const Case& c, const Json::Value& reply, const std::string& first) {
    EXPECT_EQ(first, c.first) << c.query << "\n" << reply.toStyledString();
    if (reply.isArray() && !reply.empty()) EXPECT_EQ(reply[0]["hasFullMatch"].asBool(), c.exact) << c.query;
}

// A bus stop and a railway station named after the street they stand on
// are objects of their own: the street, its houses and the stops are all
// found, and a house number asks for the house first.
TEST_F(Find_address_city_cutout, StopsNamedLikeTheStreetLeaveTheStreetAndItsHouses) {
    const Case houses[] = {
        {"улица Лесная 10", "улица Лесная, 10", true},
        {"Улица Лесная 4", "улица Лесная, 4", true},
        {"ул. Лесная 3", "улица Лесная, 3", true},
        {"Лесная 1", "улица Лесная, 1", true},
        {"улица Лесная 101", "улица Лесная, 101", true},
    };
    for (const Case& c : houses) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
        const Json::Value one = find(c.query, 1);
        EXPECT_EQ(first(one), c.first) << c.query;
    }
    // The street's name alone: the street, both stops, and the street of
    // that name out of town (no road: no layer); formatted address and
    // layer of each entry.
    const std::string street = "Городок, улица Лесная / road local MI", bus = "Городок, улица Лесная / poi:bus stop",
                      station = "Городок, Улица Лесная / poi:railway station", far = "Улица Лесная / ";
    struct Named {
        const char* query;
        std::multiset<std::string> entries;
    } named[] = {
        {"улица Лесная", {street, bus, station, far}},
        {"Лесная", {street, bus, station, far}},
        {"Городок улица Лесная", {street, bus, station}},
        {"остановка Лесная", {bus}},
        {"вокзал улица Лесная", {station}},
    };
    for (const Named& n : named) {
        const Json::Value reply = find(n.query);
        std::multiset<std::string> entries;
        for (const Json::Value& entry : reply)
            entries.insert(entry["formattedAddress"].asString() + " / " + entry["layer"].asString());
        EXPECT_EQ(entries, n.entries) << n.query << "\n" << reply.toStyledString();
    }
    // "Улица Лесная 12" far out of town is another street of the name: both
    // houses 12 are answered.
    std::multiset<std::string> twelve;
    for (const Json::Value& entry : find("Лесная 12")) twelve.insert(address_of(entry));
    EXPECT_EQ(twelve, (std::multiset<std::string>{"Улица Лесная, 12", "улица Лесная, 12"}));
}

// No place polygon holds the cut-out's streets, and the roads of some
// streets lie outside it: every address is still a house of a street, under
// the city's point when it is near, else under nothing.
TEST_F(Find_address_city_cutout, AddressesOutsideEverySettlementAreKept) {
    const Case cases[] = {
        {"улица Садовая 3", "улица Садовая, 3", true},          // no road, 3 km from the city's point
        {"улица Садовая 5", "улица Садовая, 5", true},
        {"Заречная улица 1", "Заречная улица, 1", true},      // no road, 8 km from it
        {"Заречная улица 2", "Заречная улица, 2", true},
        {"улица Лесная 50", "улица Лесная, 50", true},        // 1.5 km from its street's road
        {"Промышленная улица 7", "Промышленная улица, 7", true},  // beside its road, far from the city
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
    // The city's name finds the streets near its point.
    EXPECT_EQ(first(find("Городок Садовая 5")), "улица Садовая, 5");
    EXPECT_EQ(summary_->addresses_not_attached, 0u);
    EXPECT_EQ(summary_->addresses_attached, 29u);
}

// Number words ("д.", "дом", "вл.", "Nr.", "No.", "#") and a comma before a
// building part, stored or asked, are the number itself.
TEST_F(Find_address_city_cutout, NumberWordsAndSeparators) {
    const Case cases[] = {
        {"улица Гагарина д. 1, к. 1", "улица Гагарина, 1 к1", true},
        {"улица Гагарина д.1 к.1", "улица Гагарина, 1 к1", true},
        {"улица Гагарина 1, к1", "улица Гагарина, 1 к1", true},
        {"улица Гагарина дом 5", "улица Гагарина, 5", true},
        {"улица Гагарина Д. 5", "улица Гагарина, 5", true},
        {"улица Гагарина вл.4", "улица Гагарина, 4", true},
        {"улица Гагарина вл. 4", "улица Гагарина, 4", true},
        {"улица Гагарина влд. 4", "улица Гагарина, 4", true},
        {"улица Гагарина владение 4", "улица Гагарина, 4", true},
        {"улица Гагарина 86Б с11", "улица Гагарина, 86Б с11", true},
        {"улица Гагарина 86б стр. 11", "улица Гагарина, 86Б с11", true},
        {"улица Гагарина 86Б", "улица Гагарина, 86Б", true},
        {"улица Гагарина 15", "улица Гагарина, д. 15", true},
        {"улица Гагарина д. 15", "улица Гагарина, д. 15", true},
        {"улица Гагарина 17", "улица Гагарина, вл.17", true},
        {"улица Гагарина 19", "улица Гагарина, влд. 19", true},
        {"улица Гагарина д.21", "улица Гагарина, дом 21", true},
        {"улица Гагарина 23 к2", "улица Гагарина, д.23 к.2", true},
        {"улица Гагарина 25 к1", "улица Гагарина, д. 25, к. 1", true},
        {"Hauptstrasse Nr. 5", "Hauptstrasse, 5", true},
        {"Hauptstrasse No. 5", "Hauptstrasse, 5", true},
        {"Hauptstrasse Nr.5", "Hauptstrasse, 5", true},
        {"Hauptstrasse #5", "Hauptstrasse, 5", true},
        {"Hauptstrasse 7", "Hauptstrasse, Nr. 7", true},
        {"Hauptstrasse 9", "Hauptstrasse, #9", true},
        {"Hauptstrasse no 11", "Hauptstrasse, No. 11", true},
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
}

}  // namespace
