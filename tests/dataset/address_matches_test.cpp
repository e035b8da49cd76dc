// The reply entries of matched names in the address search, from search
// records made up for the geocoding test town's streets.
#include <set>

#include "dataset/geocoding_fixture.h"
#include "navcore/store2/object_kinds.h"
#include "zozodi/search/AddressMatches.h"
#include "zozodi/search/GeocodingReply.h"

using namespace navcore;

namespace {

// Each test builds on the geocoding town; append reads the limit arguments into a ResultLimit,
// runs appendAddressMatches over the given object ids with a freshly built Object_kinds, writes
// its end flag into ended and returns the reply array the entries were added to.
class Address_matches : public navtest::Geocoding_town {
protected:
    Json::Value append(const std::vector<obj_id>& objects, const Hier_search_record& record, Json::Value limitArgs,
                       bool& ended, std::optional<Geo_point> position = std::nullopt) {
        zozodi::geocoding::ResultLimit limit;
        Json::Value error;
        // An empty Json::Value must read as a valid limit, since most tests pass no limit at all.
        EXPECT_TRUE(limit.read(limitArgs, error));
        Json::Value reply;
        ended = zozodi::appendAddressMatches(*dataset_, Object_kinds::build(*dataset_), objects, record, position,
                                             limit, reply);
        return reply;
    }
    // One record part flagged both exact and word-part; the partial record below drops the exact
    // flag and is expected to give no full match.
    static Hier_search_record full_record() {
        Hier_search_record record;
        record.parts.push_back({match_exact | match_word_part, 0, 0, 6, 0});
        return record;
    }
};

TEST_F(Address_matches, AStreetWithoutAHouseNumber) {
    int street = find("улица Берёзовая");
    ASSERT_GE(street, 0);
    // Starts true so that the expected false proves appendAddressMatches wrote the flag.
    bool ended = true;
    Json::Value reply = append({hier_id(street)}, full_record(), Json::Value(), ended);
    EXPECT_FALSE(ended);
    ASSERT_EQ(reply.size(), 1u);
    const Json::Value& entry = reply[0];
    EXPECT_EQ(entry["id"].asUInt64(), hier_id(street));
    EXPECT_EQ(entry["formattedAddress"], "Демония, Озёрный край, Ручей, улица Берёзовая");
    EXPECT_EQ(entry["address"]["components"].size(), 4u);
    EXPECT_EQ(entry["hasFullMatch"], true);
    EXPECT_EQ(entry["type"], "road");
    EXPECT_TRUE(entry.isMember("bbox") && entry.isMember("layer"));
    // No position was passed to append, so the entry carries no distance.
    EXPECT_FALSE(entry.isMember("distance"));

    // A part that matched only the start of a word is no full match.
    Hier_search_record partial;
    partial.parts.push_back({match_word_part, 0, 0, 3, 0});
    EXPECT_EQ(append({hier_id(street)}, partial, Json::Value(), ended)[0]["hasFullMatch"], false);
}

TEST_F(Address_matches, HousesComeFirstInTheirStreetsAddress) {
    int street = find("улица Берёзовая");
    int other = find("улица Липовая");
    ASSERT_GE(street, 0);
    ASSERT_GE(other, 0);
    const Map_hier_obj& object = objects().get_hier_obj(hier_id(street));
    ASSERT_GE(object.items.size(), 2u);
    Hier_search_record record = full_record();
    record.house_numbers.emplace(hier_id(street), 0);
    record.house_numbers.emplace(hier_id(street), 1);
    // The street's items come from the town's map; index 60000 lies past them and is expected to
    // add no entry, so only items 0 and 1 answer.
    record.house_numbers.emplace(hier_id(street), 60000);  // no such item
    record.house_keyword = object.items[0].name;
    bool ended = true;
    // Standing at the street's own reference point keeps every house's distance under 1000.
    Geo_point position = map_point_to_geo(object.reference_point.x, object.reference_point.y);
    // The other street has no house entry and adds nothing.
    Json::Value reply = append({hier_id(other), hier_id(street)}, record, Json::Value(), ended, position);
    ASSERT_EQ(reply.size(), 2u);
    // House numbers of one object come in the record's (hash) order.
    std::set<uint32_t> seen;
    for (const Json::Value& house : reply) {
        // The item index is recovered from the house's id and must be 0 or 1, the two valid
        // numbers entered.
        uint32_t i = obj_item_index(house["id"].asUInt64());
        ASSERT_LT(i, 2u);
        seen.insert(i);
        const Map_hier_obj_item& item = object.items[i];
        EXPECT_EQ(house["id"].asUInt64(), item.id);
        EXPECT_EQ(house["formattedAddress"],
                  std::string("Демония, Озёрный край, Ручей, улица Берёзовая, ") + item.name.c_str());
        const Json::Value& components = house["address"]["components"];
        ASSERT_EQ(components.size(), 5u);
        EXPECT_EQ(components[0]["id"], house["id"]);
        EXPECT_EQ(components[0]["name"], item.name.c_str());
        EXPECT_EQ(components[0]["tags"][1], "building");
        EXPECT_EQ(components[1]["name"], "улица Берёзовая");
        EXPECT_EQ(house["type"], "building");
        EXPECT_LT(house["distance"].asDouble(), 1000.0);
        EXPECT_EQ(house["hasFullMatch"], i == 0) << i;
    }
    // Both valid items are answered once each, whatever order the record's hash gives them.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Address_matches, TheLimitEndsAfterAWholeStreet) {
    int a = find("улица Берёзовая");
    int b = find("улица Липовая");
    Hier_search_record record = full_record();
    for (int street : {a, b})
        for (uint32_t item : {0u, 1u, 2u}) record.house_numbers.emplace(hier_id(street), item);
    // One result allowed, yet all three houses of the first street come back and Липовая adds
    // none; ended starts false so the expected true proves it was set.
    Json::Value limit;
    limit["maxResults"] = 1;
    bool ended = false;
    Json::Value reply = append({hier_id(a), hier_id(b)}, record, limit, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(reply.size(), 3u);
    for (const Json::Value& house : reply)
        EXPECT_EQ(house["address"]["components"][1]["name"], "улица Берёзовая");
}

}  // namespace
