// The address search on addresses as OpenStreetMap data writes them
// (tests/dataset/data/addresses.osm, mapped as mapgen maps it): house
// numbers in their common spellings, the exact house and the street named
// in full first, abbreviated status words, and texts the search refuses.
#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/store2/map_host.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"

namespace {

class Find_address_spellings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new navtest::TempDir;
        mapbuild::Map_summary summary;
        const mapbuild::Osm_extract extract =
            mapbuild::read_osm_file(std::string(NAV_SOURCE_DIR) + "/tests/dataset/data/addresses.osm");
        const std::string bytes =
            mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image.bytes();
        path_ = new std::string(dir_->write("addresses.ndb", bytes).string());
    }
    static void TearDownTestSuite() {
        delete path_;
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
    // "street, number" (or "street") of the first entry's address.
    static std::string first(const Json::Value& reply) {
        if (!reply.isArray() || reply.empty()) return "(none)";
        const std::string address = reply[0]["formattedAddress"].asString();
        const std::string town = "Testdorf, ";
        return address.rfind(town, 0) == 0 ? address.substr(town.size()) : address;
    }

    static navtest::TempDir* dir_;
    static std::string* path_;
    uint32_t slot_ = 0;
};
navtest::TempDir* Find_address_spellings::dir_ = nullptr;
std::string* Find_address_spellings::path_ = nullptr;

struct Case {
    const char* query;
    const char* first;  // "street, number" of the first entry
    bool exact;         // its "hasFullMatch"
};

void check(const Case& c, const Json::Value& reply, const std::string& first) {
    EXPECT_EQ(first, c.first) << c.query << "\n" << reply.toStyledString();
    if (reply.isArray() && !reply.empty()) EXPECT_EQ(reply[0]["hasFullMatch"].asBool(), c.exact) << c.query;
}

// Every word from the first that starts with a digit on is one house
// number, compared in one normal form; a range answers the numbers in it; a
// digit in the street's name stays the name's.
TEST_F(Find_address_spellings, HouseNumbersAsPeopleWriteThem) {
    const Case cases[] = {
        {"улица Гончарова 11 к1", "улица Гончарова, 11 к1", true},
        {"улица Гончарова 11к1", "улица Гончарова, 11 к1", true},
        {"улица Гончарова 11 корп. 1", "улица Гончарова, 11 к1", true},
        {"улица Гончарова 11 корпус 1", "улица Гончарова, 11 к1", true},
        {"переулок Добролюбова 11 к1", "переулок Добролюбова, 11к1", true},
        {"переулок Добролюбова 11к1", "переулок Добролюбова, 11к1", true},
        {"улица Гончарова 36 с13", "улица Гончарова, 36 с13", true},
        {"улица Гончарова 36 стр. 13", "улица Гончарова, 36 с13", true},
        {"проспект Мира 18/28", "проспект Мира, 18/28", true},
        {"Landstrasse 71-75", "Landstrasse, 71-75", true},
        {"Landstrasse 73", "Landstrasse, 71-75", false},
        {"Landstrasse 5", "Landstrasse, 4-6", false},
        {"улица Гончарова 5А", "улица Гончарова, 5А", true},
        {"улица Гончарова 5а", "улица Гончарова, 5А", true},
        {"2-я Парковая улица 2", "2-я Парковая улица, 2", true},
        {"2-я Парковая улица 12", "2-я Парковая улица, 12", true},
        {"улица Гончарова 99", "(none)", false},
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
}

// Many countries write the number before the street ("8 Rue des Orangers"),
// and the settlement may stand anywhere: the same house comes first
// whatever the order of the words. A number that is a word of the
// street's name stays the name's.
TEST_F(Find_address_spellings, NumberFirstAndTheSettlementAnywhere) {
    const Case cases[] = {
        {"11 к1 улица Гончарова", "улица Гончарова, 11 к1", true},
        {"11 корп. 1 улица Гончарова", "улица Гончарова, 11 к1", true},
        {"11к1 переулок Добролюбова", "переулок Добролюбова, 11к1", true},
        {"36 с13, улица Гончарова", "улица Гончарова, 36 с13", true},
        {"18/28 проспект Мира", "проспект Мира, 18/28", true},
        {"71-75 Landstrasse", "Landstrasse, 71-75", true},
        {"73 Landstrasse", "Landstrasse, 71-75", false},
        {"5А улица Гончарова", "улица Гончарова, 5А", true},
        {"8 Rue des Orangers", "Rue des Orangers, 8", true},
        {"87 Gapetschstrasse", "Gapetschstrasse, 87", true},
        {"2 2-я Парковая улица", "2-я Парковая улица, 2", true},
        {"12 2-я Парковая улица", "2-я Парковая улица, 12", true},
        {"2-я Парковая улица", "2-я Парковая улица", true},
        {"Парковая улица 2-я", "2-я Парковая улица", true},
        {"3 Landstrasse Testdorf", "Landstrasse, 3", true},
        {"Testdorf 3 Landstrasse", "Landstrasse, 3", true},
        {"Landstrasse 3 Testdorf", "Landstrasse, 3", true},
        {"Testdorf, Landstrasse 3", "Landstrasse, 3", true},
        {"99 улица Гончарова", "(none)", false},
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
}

// The exact house comes before houses whose number only begins with it, and
// the street named in full before streets that hold its words: with
// "maxResults": 1 the reply is the exact house.
TEST_F(Find_address_spellings, ExactHouseAndFullStreetFirst) {
    const Case cases[] = {
        {"Landstrasse 3", "Landstrasse, 3", true},
        {"Alte Landstrasse 3", "Alte Landstrasse, 3", true},
        {"Gapetschstrasse 8", "Gapetschstrasse, 8", true},
        {"Gapetschstrasse 87", "Gapetschstrasse, 87", true},
        {"Landstrasse", "Landstrasse", true},
        {"Winkel", "Winkel", true},
        {"Winkel 1", "Winkel, 1", true},
    };
    for (const Case& c : cases) {
        const Json::Value all = find(c.query);
        check(c, all, first(all));
        const Json::Value one = find(c.query, 1);
        EXPECT_EQ(one.size(), 1u) << c.query;
        check(c, one, first(one));
    }
    // The others stay in the reply, in the search's order.
    EXPECT_EQ(find("Landstrasse 3").size(), 3u);
}

// Status words abbreviated with a dot or a hyphen find what the plain
// abbreviation finds.
TEST_F(Find_address_spellings, AbbreviatedStatusWords) {
    const Case cases[] = {
        {"ул Гончарова 12", "улица Гончарова, 12", true},
        {"ул. Гончарова 12", "улица Гончарова, 12", true},
        {"Ул. Гончарова, 12", "улица Гончарова, 12", true},
        {"пер. Добролюбова 3", "переулок Добролюбова, 3", true},
        {"просп. Мира 5", "проспект Мира, 5", true},
        {"пр-т Мира 5", "проспект Мира, 5", true},
        {"б-р Победы 7", "бульвар Победы, 7", true},
        {"пр-д Строителей 4", "проезд Строителей, 4", true},
        {"ш. Энтузиастов 9", "шоссе Энтузиастов, 9", true},
        {"Энтузиастов ш. 9", "шоссе Энтузиастов, 9", true},
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
}

// Addresses whose street is spelt otherwise than its road, or has no road,
// are houses of a street all the same.
TEST_F(Find_address_spellings, AddressesOfOtherSpellingsAndWithoutARoad) {
    const Case cases[] = {
        {"Zollstrasse 16", "Zollstrasse, 16", true},
        {"Zollstr. 16", "Zollstrasse, 16", false},  // "zollstr" only begins the word
        {"Rue des Orangers 8", "Rue des Orangers, 8", true},
        {"Bendererstrasse 21", "Bendererstrasse, 21", true},
        {"Bendererstrasse 19", "Bendererstrasse, 19", true},
        {"Gapetschstrasse 10", "Gapetschstrasse, 10", true},  // on a plot, not a building
    };
    for (const Case& c : cases) {
        const Json::Value reply = find(c.query);
        check(c, reply, first(reply));
    }
}

// A NUL or bytes that are not UTF-8 would shorten or garble the search.
TEST_F(Find_address_spellings, RefusesTextThatIsNotUtf8OrHoldsANul) {
    const std::string texts[] = {std::string("Landstrasse\0 3", 14), "Landstrasse \xff", "Landstrasse \xd0",
                                 "Landstrasse \xed\xa0\x80", "\xc0\xaf"};
    for (const std::string& text : texts) {
        Json::Value args, reply;
        args["query"] = Json::Value(text.data(), text.data() + text.size());
        EXPECT_FALSE(zozodi::CApiDispatcher::instance().call("zozodi.api.geocoding.findAddress", args, reply));
        EXPECT_EQ(reply["code"], "invalidArguments");
        EXPECT_EQ(reply["message"], "<query> must be UTF-8 text without NUL characters");
    }
}

}  // namespace
