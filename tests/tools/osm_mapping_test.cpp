#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <set>
#include <variant>

#include "mapbuild/category_table.h"
#include "mapbuild/osm_extract.h"
#include "navcore/store2/status_words.h"
#include "tools/map_fixture.h"

namespace {

using mapbuild::Osm_extract;
using navcore::Map_point;

// A small world around 47° N: metres east and north of an origin.
struct World {
    Map_point origin = *navcore::geo_to_map_point_checked(9.5 * M_PI / 180, 47.1 * M_PI / 180);
    double units = 1.0 / navcore::map_point_distance(origin.x, origin.y, origin.x + 1, origin.y);
    Osm_extract x;

    Map_point at(double e, double n) const {
        return {int32_t(std::lround(origin.x + e * units)), int32_t(std::lround(origin.y + n * units))};
    }
    mapbuild::Ring square(double e0, double n0, double e1, double n1) const {
        return {at(e0, n0), at(e1, n0), at(e1, n1), at(e0, n1)};
    }
    void area(int level, const std::string& name, double e0, double n0, double e1, double n1) {
        mapbuild::Osm_boundary b;
        b.id = int64_t(x.boundaries.size() + 1);
        b.admin_level = level;
        b.names.name = name;
        b.outers.push_back(square(e0, n0, e1, n1));
        x.boundaries.push_back(b);
    }
    void place(const std::string& kind, const std::string& name, double e, double n, bool capital = false,
               uint64_t population = 0) {
        mapbuild::Osm_place p;
        p.node_id = int64_t(x.places.size() + 100);
        p.place = kind;
        p.names.name = name;
        p.at = at(e, n);
        p.capital_level = capital ? 2 : 0;
        p.population = population;
        x.places.push_back(p);
    }
    void road(const std::string& name, double e0, double n0, double e1, double n1) {
        x.roads.push_back({"residential", {name, {}}, {at(e0, n0), at(e1, n1)}, 0, {}, {}});
    }
};

// Country 0..20 km; region its west half; settlements A (0..3 km) and B
// (5..8 km) in the region, C (12..15 km) outside it.
World two_settlements() {
    World w;
    w.area(2, "Land", 0, 0, 20000, 4000);
    w.area(6, "West", 0, 0, 10000, 4000);
    w.area(8, "A", 0, 0, 3000, 3000);
    w.area(8, "B", 5000, 0, 8000, 3000);
    w.area(8, "C", 12000, 0, 15000, 3000);
    w.place("village", "A", 1500, 1500);
    w.road("Mill Road", 500, 1000, 2500, 1000);
    w.road("Mill Road", 5500, 1000, 7500, 1000);
    w.road("Mill Road", 2600, 2000, 2900, 2000);  // a second piece in A: the same street
    w.road("Lake Road", 8100, 3500, 8300, 3500);  // outside any settlement
    return w;
}

TEST(Osm_mapping, HierarchyByContainment) {
    World w = two_settlements();
    navtest::Mapped_map m(w.x);
    // Two "Mill Road" streets (A and B), one "Lake Road" under the region.
    EXPECT_EQ(m.summary.streets, 3u);
    int a = m.find("A");
    ASSERT_GE(a, 0);
    EXPECT_EQ(m.chain(m.hier_id(size_t(a))), (std::vector<std::string>{"A", "West", "Land"}));
    EXPECT_EQ(m.chain(m.hier(size_t(m.find("C"))).id), (std::vector<std::string>{"C", "Land"}));
    std::vector<std::vector<std::string>> mill;
    for (size_t i = 0; i < m.hier_count(); ++i)
        if (m.hier(i).names.size() && std::string(m.hier(i).names[0].text.c_str()) == "Mill Road") {
            mill.push_back(m.chain(m.hier_id(i)));
            if (mill.back()[1] == "A") {
                EXPECT_EQ(m.hier(i).paths.size(), 2u);
            }
        }
    EXPECT_EQ(mill, (std::vector<std::vector<std::string>>{{"Mill Road", "A", "West", "Land"},
                                                           {"Mill Road", "B", "West", "Land"}}));
    EXPECT_EQ(m.chain(m.hier_id(size_t(m.find("Lake Road")))),
              (std::vector<std::string>{"Lake Road", "West", "Land"}));
}

TEST(Osm_mapping, SettlementLayers) {
    struct Case {
        const char* place;
        bool capital;
        uint64_t population;
        const char* layer;
    };
    const Case cases[] = {
        {"village", false, 0, "admin:village"},      {"hamlet", false, 0, "admin:hamlet"},
        {"town", true, 0, "admin:town"},             {"city", true, 3000000, "admin:capital"},
        {"city", false, 2000000, "admin:city major"}, {"city", false, 999999, "admin:city minor"},
        {"", false, 0, "admin:town"},  // no place inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " " + c.layer);
        World w;
        w.area(8, "S", 0, 0, 1000, 1000);
        if (*c.place) w.place(c.place, "S", 500, 500, c.capital, c.population);
        w.place("village", "Outside", 3000, 3000);  // no boundary: a point settlement
        navtest::Mapped_map m(w.x);
        int s = m.find("S");
        ASSERT_GE(s, 0);
        EXPECT_EQ(m.layer_of(m.hier(size_t(s)).paths.at(0)), c.layer);
        int outside = m.find("Outside");
        ASSERT_GE(outside, 0);
        EXPECT_EQ(m.layer_of(m.hier(size_t(outside)).paths.at(0)), "admin:village");
    }
}

// A settlement area is named at its place node (or its boundary's label
// node), not at the middle of its area: the point goes first in the area's
// path. A region is named at its label node. The other settlements inside
// a municipality become named points of their own settlement layers.
TEST(Osm_mapping, AreasCarryTheirLabelPointsAndInnerSettlementsArePoints) {
    World w;
    w.area(6, "Region", 0, 0, 20000, 20000);
    w.area(8, "Town", 0, 0, 10000, 4000);
    w.place("town", "Town", 9000, 500);       // far from the middle of the area
    w.place("village", "Hamlet Hill", 2000, 3000);
    w.place("hamlet", "Mill", 4000, 1000);
    w.place("village", "", 5000, 2000);       // no name: nothing to draw
    w.area(8, "Empty", 12000, 0, 14000, 2000);  // no place inside
    w.place("", "Region label", 15000, 15000);
    w.x.boundaries[0].label_nodes.push_back(w.x.places.back().node_id);
    w.x.boundaries[0].centre_nodes.push_back(w.x.places.back().node_id);
    navtest::Mapped_map m(w.x);

    auto first_part = [&](const char* name) {
        const int i = m.find(name);
        EXPECT_GE(i, 0) << name;
        const navcore::Map_path& path = m.objects.get_path(m.hier(size_t(i)).paths.at(0));
        return path.parts.empty() ? navcore::Map_path_segment{} : path.parts.front();
    };
    const struct Row {
        const char* area;
        bool labelled;
        Map_point at;
    } rows[] = {
        {"Town", true, w.at(9000, 500)},
        {"Region", true, w.at(15000, 15000)},
        {"Empty", false, {}},
    };
    for (const Row& r : rows) {
        const navcore::Map_path_segment part = first_part(r.area);
        if (!r.labelled) {
            EXPECT_NE(part.kind, 0u) << r.area;
            continue;
        }
        EXPECT_EQ(part.kind, 0u) << r.area;
        ASSERT_EQ(part.points.size(), 1u) << r.area;
        EXPECT_LE(std::abs(part.points[0].x - r.at.x), 2) << r.area;
        EXPECT_LE(std::abs(part.points[0].y - r.at.y), 2) << r.area;
    }
    // The villages inside the town: a point each in its kind's part layer;
    // the town's own place is not repeated, and a nameless place is left out.
    EXPECT_EQ(m.summary.paths_per_layer["admin:village part"], 1u);
    EXPECT_EQ(m.summary.paths_per_layer["admin:hamlet part"], 1u);
    EXPECT_EQ(m.summary.paths_per_layer["admin:town"], 2u);  // Town and Empty
    // Search finds them through the town, as before: no objects of their own.
    EXPECT_LT(m.find("Hamlet Hill"), 0);
    EXPECT_EQ(m.chain(m.hier_id(size_t(m.find("Town")))), (std::vector<std::string>{"Town", "Region"}));
}

// Places are ranked by size through their layers: a place inside a
// municipality that is not its place (Gamprin-Bendern in Gamprin) goes to
// its kind's part layer, below the municipalities' own places of its kind
// (Eschen), unless both populations are given and it is the larger.
TEST(Osm_mapping, PlacesInsideAMunicipalityRankBelowItsPlace) {
    const struct Row {
        const char* place;
        uint64_t population, municipality_population;
        const char* layer;
    } rows[] = {
        {"village", 0, 0, "admin:village part"},
        {"hamlet", 0, 0, "admin:hamlet part"},
        {"town", 0, 0, "admin:town part"},
        {"village", 900, 0, "admin:village part"},     // the municipality's size unknown
        {"village", 900, 2000, "admin:village part"},
        {"village", 2500, 2000, "admin:village"},      // larger than the municipality's place
        {"city", 0, 0, "admin:city minor"},            // cities keep their layers
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.place) + " " + std::to_string(r.population) + " " + r.layer);
        World w;
        w.area(8, "Gamprin", 0, 0, 3000, 3000);
        w.place("village", "Gamprin", 2000, 2500, false, r.municipality_population);
        w.place(r.place, "Gamprin-Bendern", 500, 500, false, r.population);
        w.area(8, "Eschen", 3000, 0, 6000, 3000);
        w.place("village", "Eschen", 4000, 500);
        navtest::Mapped_map m(w.x);
        // With Eschen's and Gamprin's areas where the place keeps its layer.
        EXPECT_EQ(m.summary.paths_per_layer[r.layer], std::string(r.layer) == "admin:village" ? 3u : 1u);
        EXPECT_EQ(m.layer_of(m.hier(size_t(m.find("Eschen"))).paths.at(0)), "admin:village");
        EXPECT_EQ(m.layer_of(m.hier(size_t(m.find("Gamprin"))).paths.at(0)), "admin:village");
        // Found through its municipality, as before.
        EXPECT_LT(m.find("Gamprin-Bendern"), 0);
    }
}

// An address whose street differs from a road's name only in its spelling
// attaches to that road's street; one with no road of its name gets a street
// of its own per settlement, boxed by its houses.
TEST(Osm_mapping, AddressesAttachToTheRoadOfTheirSpellingOrToAStreetOfTheirOwn) {
    World w = two_settlements();
    w.road("Zollstrasse", 500, 500, 2500, 500);
    w.road("Rue des Orangers", 500, 700, 2500, 700);
    w.road("улица Гончарова", 500, 300, 2500, 300);
    w.road("Schlossgasse", 5500, 500, 7500, 500);
    struct Case {
        const char* street;
        const char* number;
        double e, n;
        const char* attached_to;  // main name of the street object
    } cases[] = {
        {"Zollstr.", "1", 1000, 510, "Zollstrasse"},
        {"rue des orangers", "2", 1000, 710, "Rue des Orangers"},
        {"ул. Гончарова", "3", 1000, 310, "улица Гончарова"},
        {"Schloßgasse", "4", 6000, 510, "Schlossgasse"},
        {"Bendererstrasse", "5", 1000, 2500, "Bendererstrasse"},
        {"Bendererstrasse", "6", 1200, 2600, "Bendererstrasse"},
        {"Bendererstrasse", "7", 6000, 2500, "Bendererstrasse"},  // another settlement: another street
    };
    for (const Case& c : cases) w.x.address_points.push_back({{}, {c.street, c.number}, w.at(c.e, c.n)});
    navtest::Mapped_map m(w.x);
    EXPECT_EQ(m.summary.addresses_attached, 7u);
    EXPECT_EQ(m.summary.addresses_not_attached, 0u);
    EXPECT_EQ(m.summary.streets_without_road, 2u);
    std::map<std::string, std::string> street_of;  // number -> street
    for (size_t i = 0; i < m.hier_count(); ++i)
        for (const navcore::Map_hier_obj_item& item : m.hier(i).items)
            street_of[item.name.c_str()] = m.chain(m.hier_id(i)).at(0);
    for (const Case& c : cases) EXPECT_EQ(street_of[c.number], c.attached_to) << c.street;
    // The roadless street in A: its box holds its two houses and its parent
    // is the settlement.
    for (size_t i = 0; i < m.hier_count(); ++i) {
        const navcore::Map_hier_obj& o = m.hier(i);
        if (o.names.empty() || std::string(o.names[0].text.c_str()) != "Bendererstrasse" || o.items.size() != 2) continue;
        EXPECT_TRUE(o.paths.empty());
        EXPECT_EQ(m.chain(m.hier_id(i)).at(1), "A");
        for (const navcore::Map_point& p : {w.at(1000, 2500), w.at(1200, 2600)})
            EXPECT_TRUE(o.box.min_x <= p.x && p.x <= o.box.max_x && o.box.min_y <= p.y && p.y <= o.box.max_y);
    }
}

TEST(Osm_mapping, StreetNameKeys) {
    const std::pair<const char*, const char*> same[] = {
        {"Zollstr.", "Zollstrasse"},        {"rue des Orangers", "Rue des Orangers"},
        {"Schloßgasse", "Schlossgasse"},    {"Église Saint-Étienne", "eglise saint etienne"},
        {"ул. Гончарова", "улица Гончарова"}, {"б-р Победы", "бульвар Победы"},
        {"Берёзовая улица", "березовая ул"},  {"Łódzka", "lodzka"},
    };
    for (const auto& [a, b] : same) EXPECT_EQ(navcore::street_name_key(a), navcore::street_name_key(b)) << a;
    EXPECT_NE(navcore::street_name_key("Landstrasse"), navcore::street_name_key("Alte Landstrasse"));
    EXPECT_EQ(navcore::street_name_key("  Im  Winkel "), "im winkel");
}

TEST(Osm_mapping, AddressesAttachToTheirStreet) {
    World w = two_settlements();
    struct Case {
        const char* street;
        const char* number;
        double e, n;
        const char* settlement;  // of the street it attaches to; null: not attached
    };
    const Case cases[] = {
        {"Mill Road", "1", 1000, 1020, "A"},   // its own settlement
        {"Mill Road", "2", 6000, 980, "B"},    // the same name in the other one
        {"Lake Road", "3", 8200, 3000, "West"},  // outside any settlement, within 1 km
        {"Mill Road", "4", 8300, 1000, "B"},   // outside settlements: the nearest within 1 km
        {"Mill Road", "5", 11000, 1000, "Land"},  // 3.5 km from the nearest: a street of its own one level up
        {"Nowhere Lane", "6", 1000, 1000, "A"},     // no such road: a street of its own in A
        {"", "7", 1000, 1000, nullptr},             // a number without a street name
    };
    for (const Case& c : cases) {
        mapbuild::Osm_address a{c.street, c.number};
        if (std::string(c.number) == "2")
            w.x.buildings.push_back({"house", {}, a, w.square(c.e - 5, c.n - 5, c.e + 5, c.n + 5)});
        else
            w.x.address_points.push_back({{}, a, w.at(c.e, c.n)});
    }
    navtest::Mapped_map m(w.x);
    EXPECT_EQ(m.summary.addresses_attached, 6u);
    EXPECT_EQ(m.summary.addresses_not_attached, 0u);
    EXPECT_EQ(m.summary.streets_without_road, 2u);
    EXPECT_EQ(m.summary.addresses_above_settlements, 3u);
    EXPECT_EQ(m.summary.numbers_without_street, 1u);
    EXPECT_EQ(m.summary.paths_per_layer["struct:address point"], 6u);
    EXPECT_EQ(m.summary.paths_per_layer["struct:house"], 1u);
    std::map<std::string, std::string> found;  // number -> settlement of its street
    for (size_t i = 0; i < m.hier_count(); ++i)
        for (const navcore::Map_hier_obj_item& item : m.hier(i).items) {
            ASSERT_EQ(item.paths.size(), 1u);
            const navcore::Map_path& path = m.objects.get_path(item.paths[0]);
            // The house number is the path's name, for the nearby search.
            ASSERT_FALSE(path.names.empty());
            EXPECT_EQ(std::string(path.names[0].text.c_str()), item.name.c_str());
            found[item.name.c_str()] = m.chain(m.hier_id(i)).at(1);
        }
    for (const Case& c : cases)
        if (c.settlement) {
            EXPECT_EQ(found[c.number], c.settlement) << c.number;
        }
    EXPECT_EQ(found.size(), 6u);

    // mapgen's way, which lets the roads go before the addresses look for
    // the nearest street along them, writes the same map.
    Osm_extract consumed = w.x;
    mapbuild::Map_summary summary;
    const std::string lean =
        mapbuild::build_database(mapbuild::map_osm_extract(std::move(consumed), {}, summary)).image.bytes();
    EXPECT_TRUE(lean == m.built.image.bytes()) << "the lean build differs";
    EXPECT_EQ(summary.addresses_attached, 6u);
}

// An address that no settlement holds and whose street has no road near it
// is filed one level up: under the area that holds it, else the nearest
// settlement point (a place node without an area) within 5 km, else the
// map's top area, else under nothing (a map without any area). A road street
// of its name there takes it. Only
// a street name without a letter or digit leaves an address unattached.
TEST(Osm_mapping, AddressesOutsideEverySettlementAreFiledOneLevelUp) {
    struct Case {
        const char* street;
        const char* number;
        double e, n;
        const char* chain;  // of the street it attaches to, up from its parent ("" none); null: not attached
        bool roadless;
    };
    const Case with_areas[] = {
        {"Far Lane", "1", 11000, 1000, "Land", true},           // in the country, outside the region
        {"Far Lane", "2", 9000, 3800, "West/Land", true},       // in the region
        {"Far Lane", "3", 11000, 1100, "Land", true},           // the same street as "1"
        {"Mill Road", "4", 21500, 3000, "Land", true},          // outside every area, 10 km from the place: the top area
        {"Mill Road", "5", 4000, 5500, "Land", true},           // the same street as "4"
        {"Mill Road", "6", 3200, 2500, "A/West/Land", false},   // just outside A: its road within 1 km
        {"-", "7", 11000, 1000, nullptr, false},                // no word to find the street by
    };
    const Case without_areas[] = {
        {"Mill Road", "1", 4000, 1500, "A", false},  // 2.5 km from A's place: its road street there
        {"Far Lane", "2", 4000, 1500, "A", true},    // no road: a street of its own under A
        {"Far Lane", "3", 9000, 1500, "", true},     // 7.5 km: under nothing
        {"Far Lane", "4", 9100, 1500, "", true},
    };
    for (bool areas : {true, false}) {
        SCOPED_TRACE(areas ? "areas" : "place nodes only");
        World w;
        if (areas) {
            w = two_settlements();
        } else {
            w.place("village", "A", 1500, 1500);
            w.road("Mill Road", 500, 1000, 2500, 1000);
        }
        const auto& cases = areas ? std::vector<Case>(std::begin(with_areas), std::end(with_areas))
                                  : std::vector<Case>(std::begin(without_areas), std::end(without_areas));
        for (const Case& c : cases) w.x.address_points.push_back({{}, {c.street, c.number}, w.at(c.e, c.n)});
        navtest::Mapped_map m(w.x);
        std::map<std::string, std::string> chain_of;  // number -> chain of its street's parents
        std::map<std::string, bool> roadless;
        for (size_t i = 0; i < m.hier_count(); ++i)
            for (const navcore::Map_hier_obj_item& item : m.hier(i).items) {
                std::vector<std::string> chain = m.chain(m.hier_id(i));
                std::string up;
                for (size_t k = 1; k < chain.size(); ++k) up += (k > 1 ? "/" : "") + chain[k];
                chain_of[item.name.c_str()] = up;
                roadless[item.name.c_str()] = m.hier(i).paths.empty();
            }
        size_t attached = 0, above = 0;
        for (const Case& c : cases) {
            if (!c.chain) {
                EXPECT_EQ(chain_of.count(c.number), 0u) << c.number;
                continue;
            }
            ++attached;
            above += !(areas && c.e < 3000 && c.n < 3000);
            EXPECT_EQ(chain_of[c.number], c.chain) << c.number;
            EXPECT_EQ(roadless[c.number], c.roadless) << c.number;
        }
        EXPECT_EQ(m.summary.addresses_attached, attached);
        EXPECT_EQ(m.summary.addresses_above_settlements, above);
        EXPECT_EQ(m.summary.addresses_not_attached, areas ? 1u : 0u);
        // "Far Lane" 1 and 3 share a street, the others have one each.
        EXPECT_EQ(m.summary.streets_without_road, areas ? 3u : 2u);
    }
}

TEST(Osm_mapping, NamesAndStatusWords) {
    World w;
    w.area(8, "Town", 0, 0, 3000, 3000);
    w.x.roads.push_back({"primary", {"улица Ленина", {{"ru", "улица Ленина"}, {"de", "Leninstraße"}}},
                         {w.at(100, 100), w.at(900, 100)}, 0, {}, {}});
    w.x.roads.push_back({"residential", {"Tulpenweg", {}}, {w.at(100, 500), w.at(900, 500)}, 0, {}, {}});
    // Without languages only `name` becomes a record, and the status word
    // stays in the text: every word remains searchable.
    {
        navtest::Mapped_map m(w.x);
        const navcore::Map_hier_obj& o = m.hier(size_t(m.find("улица Ленина")));
        ASSERT_EQ(o.names.size(), 1u);
        EXPECT_NE(o.names[0].name_class, 0u);
        EXPECT_EQ(m.hier(size_t(m.find("Tulpenweg"))).names[0].name_class, 0u);
        EXPECT_EQ(m.layer_of(o.paths.at(0)), "road major");
    }
    // With ru_RU the Russian record carries the word in its name class.
    mapbuild::Mapping_options options;
    options.languages = {"ru_RU"};
    navtest::Mapped_map m(w.x, options);
    const navcore::Map_hier_obj& o = m.hier(size_t(m.find("улица Ленина")));
    ASSERT_EQ(o.names.size(), 2u);
    EXPECT_EQ(std::string(o.names[1].text.c_str()), "Ленина");
    EXPECT_EQ(o.names[1].language, m.f.dataset->find_id_by_name("ru_RU"));
    navcore::String full;
    m.f.dataset->format_name(o.names[1], 0, full);
    EXPECT_EQ(std::string(full.c_str()), "улица Ленина");
}

// A table of three categories and the kinds the tests look at.
mapbuild::Category_table small_table() {
    return mapbuild::parse_category_table(R"({"languages": ["en_US", "de_DE"],
        "categories": [
            {"name": "fuel", "osm": ["amenity=fuel"], "display": {"en_US": "fuel", "de_DE": "tankstelle"}},
            {"name": "parking", "osm": ["amenity=parking"], "display": {"en_US": "parking", "de_DE": "parkplatz"}},
            {"name": "shop", "osm": ["shop=convenience"], "display": {"en_US": "shop", "de_DE": "laden"}}],
        "kinds": [
            {"name": "street", "display": {"en_US": "street", "de_DE": "strasse"}},
            {"name": "square", "display": {"en_US": "square", "de_DE": "platz"}},
            {"name": "village", "display": {"en_US": "village", "de_DE": "dorf"}},
            {"name": "region", "display": {"en_US": "region", "de_DE": "region"}},
            {"name": "country", "display": {"en_US": "country", "de_DE": "land"}}]})",
                                          "small.json");
}

std::vector<std::string> tag_names(navtest::Mapped_map& m, const std::vector<uint32_t>& numbers) {
    std::vector<std::string> out;
    for (uint32_t t : numbers) out.push_back(m.spec.vocabulary.tags.at(t).name);
    return out;
}

// Named points become objects under their settlement with their categories'
// tags, one point per category; unnamed ones are points linked to their
// category only; points of categories the table lacks are amenities.
TEST(Osm_mapping, PointsOfInterestByCategory) {
    World w = two_settlements();
    auto poi = [&](std::vector<std::string> categories, const std::string& name, double e, double n) {
        w.x.pois.push_back({std::move(categories), {name, {}}, w.at(e, n)});
    };
    poi({"fuel"}, "Star", 1000, 1200);
    poi({"fuel", "shop"}, "Corner", 1100, 1200);
    poi({"parking"}, "", 1200, 1200);
    poi({"bakery"}, "Crumbs", 1300, 1200);
    poi({"bakery"}, "", 1400, 1200);
    mapbuild::Mapping_options options;
    options.categories = small_table();
    navtest::Mapped_map m(w.x, options);

    EXPECT_EQ(m.summary.pois, 3u);
    EXPECT_EQ(m.summary.named_pois, 2u);
    EXPECT_EQ(m.summary.pois_per_category, (std::map<std::string, uint32_t>{{"fuel", 2}, {"parking", 1}, {"shop", 1}}));
    EXPECT_EQ(m.summary.paths_per_layer["poi:fuel"], 2u);
    EXPECT_EQ(m.summary.paths_per_layer["poi:shop"], 1u);
    EXPECT_EQ(m.summary.paths_per_layer["poi:amenity"], 1u);  // Crumbs
    for (const char* name : {"Star", "Corner"}) {
        SCOPED_TRACE(name);
        const int i = m.find(name);
        ASSERT_GE(i, 0);
        const mapbuild::Hier_obj_spec& spec = m.spec.content.hier_objs.at(size_t(i));
        EXPECT_EQ(m.chain(m.hier_id(size_t(i))), (std::vector<std::string>{name, "A", "West", "Land"}));
        const navcore::Map_hier_obj& o = m.hier(size_t(i));
        ASSERT_EQ(o.paths.size(), spec.tags.size());
        for (size_t p = 0; p < o.paths.size(); ++p)
            EXPECT_EQ(m.layer_of(o.paths[p]), "poi:" + tag_names(m, spec.tags)[p]);
    }
    EXPECT_EQ(tag_names(m, m.spec.content.hier_objs.at(size_t(m.find("Corner"))).tags),
              (std::vector<std::string>{"fuel", "shop"}));
    // Every point carries its own category in its link; the unnamed
    // parking links to no object.
    std::map<std::string, std::vector<std::pair<int, std::vector<uint32_t>>>> links;
    for (const auto& block : m.spec.content.blocks)
        for (const auto& list : block.lists)
            for (const auto& path : list.paths)
                for (const auto& entry : path.entries)
                    if (auto link = std::get_if<mapbuild::Hier_link_entry>(&entry))
                        links[m.spec.vocabulary.layers.at(list.layer).name].push_back({link->hier_obj, link->tags});
    const uint32_t parking = m.spec.vocabulary.tags.at(1).index;
    ASSERT_EQ(links["poi:parking"].size(), 1u);
    EXPECT_EQ(links["poi:parking"][0], (std::pair<int, std::vector<uint32_t>>{-1, {parking}}));
    for (const auto& [hier, tags] : links["poi:shop"]) EXPECT_EQ(tag_names(m, tags), (std::vector<std::string>{"shop"}));
    // Named points are also keyed by their categories' words.
    std::set<std::string> keyed;
    for (uint32_t t : m.spec.keywords.name_keying_tags) keyed.insert(m.spec.vocabulary.tags.at(t).name);
    EXPECT_EQ(keyed, (std::set<std::string>{"fuel", "parking", "shop"}));
}

// Objects carry the tag of their kind (when the table names it), on the
// object and on its paths' links; tags carry the layers of their objects.
TEST(Osm_mapping, TypedObjectsAndTheirTags) {
    World w = two_settlements();
    w.road("Marktplatz", 600, 2500, 900, 2500);
    w.road("Platz der Linden", 600, 2600, 900, 2600);
    mapbuild::Mapping_options options;
    options.categories = small_table();
    navtest::Mapped_map m(w.x, options);
    const struct {
        const char* object;
        std::vector<std::string> tags;
    } cases[] = {
        {"Mill Road", {"street"}}, {"Marktplatz", {"square"}}, {"Platz der Linden", {"square"}},
        {"A", {"village"}},         {"B", {}},                  // a town: the table names no such kind
        {"West", {"region"}},       {"Land", {"country"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        const int i = m.find(c.object);
        ASSERT_GE(i, 0);
        EXPECT_EQ(tag_names(m, m.spec.content.hier_objs.at(size_t(i)).tags), c.tags);
        std::string component_tags;
        for (uint32_t t : m.hier(size_t(i)).tags) component_tags += m.f.dataset->tag_name(m.f.dataset->to_global_id(
                                                                        navcore::make_integral_obj_id(navcore::o_tag, m.slot, t))).c_str();
        EXPECT_EQ(component_tags, c.tags.empty() ? "" : c.tags[0]);
    }
    // Tags and their layers as the dataset reads them.
    navcore::Global_dataset& d = *m.f.dataset;
    auto layers_of = [&](const char* tag) {
        std::set<std::string> out;
        for (navcore::obj_id l : d.allowed_layers({d.find_tag_by_name(tag)})) out.insert(d.layer_name(l).c_str());
        return out;
    };
    EXPECT_EQ(layers_of("fuel"), (std::set<std::string>{"poi:fuel"}));
    // A kind's part layer is the kind's too: its places are villages.
    EXPECT_EQ(layers_of("village"), (std::set<std::string>{"admin:village", "admin:village part"}));
    EXPECT_EQ(layers_of("street").count("road local LI"), 1u);
    EXPECT_EQ(layers_of("street"), layers_of("square"));
    EXPECT_EQ(m.summary.tags, 8u);
    // Without a table: no tags at all, as before.
    navtest::Mapped_map plain(w.x);
    EXPECT_TRUE(plain.spec.vocabulary.tags.empty());
    EXPECT_TRUE(plain.spec.content.hier_objs.at(size_t(plain.find("Mill Road"))).tags.empty());
}

// The language table: the `name:xx` languages first (their records' numbers),
// then the default language of `name`, then the display languages, each once.
TEST(Osm_mapping, LanguageTable) {
    World latin = two_settlements();
    World cyrillic;
    cyrillic.area(8, "Town", 0, 0, 3000, 3000);
    cyrillic.road("улица Ленина", 100, 100, 900, 100);
    cyrillic.road("проспект Мира", 100, 300, 900, 300);
    cyrillic.road("Tulpenweg", 100, 500, 900, 500);
    struct Case {
        const char* name;
        World* world;
        std::vector<std::string> languages;
        std::string default_language;
        bool table;
        std::vector<std::string> expected;
    };
    Case cases[] = {
        {"latin names", &latin, {}, "", true, {"en_US", "de_DE"}},
        {"mostly cyrillic", &cyrillic, {}, "", true, {"ru_RU", "en_US", "de_DE"}},
        {"given default", &cyrillic, {}, "uk_UA", true, {"uk_UA", "en_US", "de_DE"}},
        {"name languages first", &latin, {"de_DE", "fr_FR"}, "", true, {"de_DE", "fr_FR", "en_US"}},
        {"no table", &latin, {}, "", false, {"en_US"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapbuild::Mapping_options options;
        options.languages = c.languages;
        options.default_language = c.default_language;
        if (c.table) options.categories = small_table();
        navtest::Mapped_map m(c.world->x, options);
        std::vector<std::string> names;
        for (const auto& l : m.spec.vocabulary.languages) names.push_back(l.name);
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(m.summary.languages, c.expected);
        for (const std::string& l : c.expected) EXPECT_NE(m.f.dataset->find_id_by_name(l), navcore::invalid_obj_id) << l;
    }
}

}  // namespace
