#include <gtest/gtest.h>

#include <cmath>

#include "mapbuild/osm_extract.h"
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
        p.capital = capital;
        p.population = population;
        x.places.push_back(p);
    }
    void road(const std::string& name, double e0, double n0, double e1, double n1) {
        x.roads.push_back({"residential", {name, {}}, {at(e0, n0), at(e1, n1)}});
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
        {"Mill Road", "5", 11000, 1000, nullptr},  // 3.5 km from the nearest
        {"Nowhere Lane", "6", 1000, 1000, nullptr},
        {"", "7", 1000, 1000, nullptr},
    };
    for (const Case& c : cases) {
        mapbuild::Osm_address a{c.street, c.number};
        if (std::string(c.number) == "2")
            w.x.buildings.push_back({"house", {}, a, w.square(c.e - 5, c.n - 5, c.e + 5, c.n + 5)});
        else
            w.x.address_points.push_back({{}, a, w.at(c.e, c.n)});
    }
    navtest::Mapped_map m(w.x);
    EXPECT_EQ(m.summary.addresses_attached, 4u);
    EXPECT_EQ(m.summary.addresses_not_attached, 3u);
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
    EXPECT_EQ(found.size(), 4u);
}

TEST(Osm_mapping, NamesAndStatusWords) {
    World w;
    w.area(8, "Town", 0, 0, 3000, 3000);
    w.x.roads.push_back({"primary", {"улица Ленина", {{"ru", "улица Ленина"}, {"de", "Leninstraße"}}},
                         {w.at(100, 100), w.at(900, 100)}});
    w.x.roads.push_back({"residential", {"Tulpenweg", {}}, {w.at(100, 500), w.at(900, 500)}});
    // Without languages only `name` becomes a record, and the status word
    // stays in the text: every word remains searchable.
    {
        navtest::Mapped_map m(w.x);
        const navcore::Map_hier_obj& o = m.hier(size_t(m.find("улица Ленина")));
        ASSERT_EQ(o.names.size(), 1u);
        EXPECT_NE(o.names[0].name_class, 0u);
        EXPECT_EQ(m.hier(size_t(m.find("Tulpenweg"))).names[0].name_class, 0u);
        EXPECT_EQ(m.layer_of(o.paths.at(0)), "road major other");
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

}  // namespace
