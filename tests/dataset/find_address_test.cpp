// The address search command on the geocoding test town: streets by name,
// houses by street and number, the limit, and the argument checks.
#include <json/reader.h>

#include "dataset/geocoding_fixture.h"

namespace {

const char* const findAddress = "zozodi.api.geocoding.findAddress";

class Find_address : public navtest::Geocoding_town {
protected:
    Json::Value search(const Json::Value& args) {
        bool ok = false;
        Json::Value reply = run(findAddress, args, ok);
        EXPECT_TRUE(ok) << reply.toStyledString();
        return reply;
    }
    static Json::Value query(const char* text, Json::Value limit = Json::Value()) {
        Json::Value args;
        args["query"] = text;
        if (!limit.isNull()) args["maxResults"] = limit;
        return args;
    }
};

TEST_F(Find_address, QueryMustBeAString) {
    Json::Value number;
    number["query"] = 5;
    for (const Json::Value& args : {number, Json::Value(Json::objectValue), Json::Value()}) {
        bool ok = true;
        Json::Value reply = run(findAddress, args, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(reply["code"], "invalidArguments");
        EXPECT_EQ(reply["message"], "<query> must be specified");
    }
    close_map();
    bool ok = true;
    EXPECT_EQ(run(findAddress, query("Берёзовая"), ok)["message"], "No map is currently opened");
    EXPECT_FALSE(ok);
}

TEST_F(Find_address, AStreetByName) {
    Json::Value reply = search(query("улица Липовая"));
    ASSERT_TRUE(reply.isArray());
    bool found = false;
    for (const Json::Value& entry : reply) {
        if (entry["id"].asUInt64() != hier_id(find("улица Липовая"))) continue;
        found = true;
        EXPECT_EQ(entry["formattedAddress"], "Демония, Озёрный край, Ручей, улица Липовая");
        EXPECT_EQ(entry["hasFullMatch"], true);
        EXPECT_TRUE(entry.isMember("bbox"));
        EXPECT_FALSE(entry.isMember("distance"));  // no position provider
    }
    EXPECT_TRUE(found) << reply.toStyledString();
    EXPECT_EQ(search(query("Жжжжжж")), Json::Value());  // nothing matched: untouched
}

TEST_F(Find_address, HousesByStreetAndNumber) {
    // Streets named like "улица Липовая 2" may match too; the houses are the
    // entries whose first component is a building.
    auto houses = [](const Json::Value& reply) {
        std::vector<Json::Value> out;
        for (const Json::Value& entry : reply)
            if (entry["address"]["components"][0]["tags"][0] == "здание") out.push_back(entry);
        return out;
    };
    Json::Value reply = search(query("улица Липовая 14"));
    std::vector<Json::Value> found = houses(reply);
    ASSERT_GE(found.size(), 1u) << reply.toStyledString();
    bool exact = false;
    for (const Json::Value& house : found) {
        const Json::Value& components = house["address"]["components"];
        ASSERT_GE(components.size(), 2u);
        EXPECT_EQ(components[0]["id"], house["id"]);
        EXPECT_EQ(house["formattedAddress"].asString(),
                  "Демония, Озёрный край, Ручей, " + components[1]["name"].asString() + ", " +
                      components[0]["name"].asString());
        if (house["formattedAddress"] == "Демония, Озёрный край, Ручей, улица Липовая, 14")
            exact = exact || house["hasFullMatch"].asBool();
    }
    EXPECT_TRUE(exact) << reply.toStyledString();
    // A limit of one ends the search after the first object, with all of
    // its entries.
    Json::Value one = search(query("улица Липовая 14", 1));
    ASSERT_GE(one.size(), 1u);
    const Json::Value& first = one[0]["address"]["components"];
    const Json::Value& street = first[0]["tags"][0] == "здание" ? first[1]["id"] : one[0]["id"];
    for (const Json::Value& entry : one) {
        const Json::Value& c = entry["address"]["components"];
        EXPECT_EQ(c[0]["tags"][0] == "здание" ? c[1]["id"] : entry["id"], street);
    }
}

// Names are indexed with ё read as е, so a query finds the same street
// whichever of the two letters, and whichever letter case, it is typed in.
TEST_F(Find_address, LetterIoAndLetterIeFindTheSameStreet) {
    struct Case {
        const char* query;
        bool fullMatch;
    };
    const Case cases[] = {
        {"Берёзовая", true},         {"Березовая", true},     {"БЕРЁЗОВАЯ", true},
        {"берЕзовая", true},         {"улица берёзовая", true}, {"Берёз", false},
        {"озёрный берёзовая", true},  // the region word narrows, folded too
    };
    const uint64_t street = hier_id(find("улица Берёзовая"));
    for (const Case& c : cases) {
        Json::Value reply = search(query(c.query));
        const Json::Value* entry = nullptr;
        for (const Json::Value& e : reply)
            if (e["id"].asUInt64() == street) entry = &e;
        ASSERT_NE(entry, nullptr) << c.query << "\n" << reply.toStyledString();
        EXPECT_EQ((*entry)["formattedAddress"], "Демония, Озёрный край, Ручей, улица Берёзовая") << c.query;
        EXPECT_EQ((*entry)["hasFullMatch"], c.fullMatch) << c.query;
    }
    // A house of the street, asked for with the other letter.
    bool house = false;
    for (const Json::Value& e : search(query("березовая 2")))
        house = house || e["formattedAddress"] == "Демония, Озёрный край, Ручей, улица Берёзовая, 2";
    EXPECT_TRUE(house);
}

}  // namespace
