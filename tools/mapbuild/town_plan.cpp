/*
 * Builds a synthetic extract from a JSON town plan: a rectangle of given width and height in
 * metres east and north of an origin, crossed by a grid of named streets with houses.
 * Town_builder's constructor checks and caches the plan's numbers, then build() fills x_ in order:
 * nested boundaries and the town place, street segments with their buildings and address points,
 * then the river, parks and points of interest. Names and house numbers come from counters and the
 * layout from the plan alone, so the same plan gives the same extract.
 */
#include "mapbuild/town_plan.h"

#include <cmath>
#include <json/reader.h>
#include <json/value.h>
#include <memory>
#include <stdexcept>

#include "navcore/geo_math.h"

namespace mapbuild {
namespace {

using navcore::Map_point;

[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument("town plan: " + what); }

bool parse(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

double number(const Json::Value& v, const char* what) {
    if (!v.isNumeric() || !std::isfinite(v.asDouble())) refuse(std::string("expected a number: ") + what);
    return v.asDouble();
}

class Town_builder {
public:
    explicit Town_builder(const Json::Value& plan) : plan_(plan), town_(plan["town"]) {
        const Json::Value& o = town_["origin"];
        if (!o.isArray() || o.size() != 2) refuse("origin [lon, lat]");
        // Degrees to radians, as geo_to_map_point_checked takes them.
        auto p = navcore::geo_to_map_point_checked(number(o[0], "lon") * M_PI / 180, number(o[1], "lat") * M_PI / 180);
        if (!p) refuse("origin out of range");
        origin_ = *p;
        // Units per metre at the origin, the inverse of one map unit's metre length eastward; it
        // is used on both axes.
        units_ = 1.0 / navcore::map_point_distance(origin_.x, origin_.y, origin_.x + 1, origin_.y);
        const Json::Value& size = town_["size"];
        if (!size.isArray() || size.size() != 2) refuse("size [east, north]");
        width_ = number(size[0], "size"), height_ = number(size[1], "size");
        spacing_ = town_.get("spacing", 120).asDouble();
        segment_ = town_.get("segment", 4).asInt();
        // Negated comparisons also refuse NaN; the town must hold at least one spacing each way.
        if (!(spacing_ >= 60) || segment_ < 1 || !(width_ >= spacing_) || !(height_ >= spacing_) ||
            width_ > 50000 || height_ > 50000)
            refuse("size, spacing or segment");
        for (const Json::Value& k : plan_["street-kinds"]) kinds_.push_back(k.asString());
        for (const Json::Value& n : plan_["street-names"]) stems_.push_back(n.asString());
        if (kinds_.empty() || stems_.empty()) refuse("street-kinds and street-names");
        // Without a river member the defaults apply: a band 30 m wide across the middle.
        river_y_ = plan_["river"].get("north", height_ / 2).asDouble();
        river_width_ = plan_["river"].get("width", 30).asDouble();
    }

    Osm_extract build() {
        // A plan names its town, and its date is part of it, so that builds
        // stay comparable.
        x_.supplier = plan_.get("supplier", "town plan").asString();
        x_.source_date = plan_.get("source-date", "").asString();
        x_.title = named(town_.get("name", "Town").asString());
        areas();
        streets();
        landscape();
        // x_ is moved out, so a builder yields one extract.
        return std::move(x_);
    }

private:
    Map_point at(double east, double north) const {
        return {int32_t(std::lround(origin_.x + east * units_)), int32_t(std::lround(origin_.y + north * units_))};
    }
    Ring rect(double x0, double y0, double x1, double y1) const {
        // Corners in order (x0,y0), (x1,y0), (x1,y1), (x0,y1), closing back to the first.
        return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
    }
    static Osm_names named(const std::string& name) { return {name, {}}; }

    void boundary(int level, const std::string& name, Ring ring) {
        Osm_boundary b;
        // Ids count from 1 in order of adding: country, region, town, then any districts.
        b.id = int64_t(x_.boundaries.size() + 1);
        b.admin_level = level;
        b.names = named(name);
        b.outers.push_back(std::move(ring));
        x_.boundaries.push_back(std::move(b));
    }

    void areas() {
        // Levels 2, 4 and 8 nest, each box inside the last, with country and region reaching 10 km
        // and 5 km beyond the town.
        const double m = 5000;  // country and region reach beyond the town
        boundary(2, plan_.get("country", "Country").asString(), rect(-2 * m, -2 * m, width_ + 2 * m, height_ + 2 * m));
        boundary(4, plan_.get("region", "Region").asString(), rect(-m, -m, width_ + m, height_ + m));
        const double e = spacing_ / 2;  // the town's edge beyond its outer streets
        boundary(8, town_.get("name", "Town").asString(), rect(-e, -e, width_ + e, height_ + e));
        const Json::Value& d = plan_["districts"];
        // Exactly two districts split the town at the river: the first north of it, the second
        // south.
        if (d.size() == 2) {
            boundary(9, d[0].asString(), rect(-e, river_y_, width_ + e, height_ + e));
            boundary(9, d[1].asString(), rect(-e, -e, width_ + e, river_y_));
        }
        Osm_place place;
        place.node_id = 1;
        place.place = town_.get("place", "town").asString();
        place.names = named(town_.get("name", "Town").asString());
        place.at = at(width_ / 2 + spacing_ / 2, river_y_ + spacing_ / 4);
        x_.places.push_back(place);
    }

    bool in_park(double x, double y) const {
        for (const Json::Value& p : plan_["parks"]) {
            const Json::Value& b = p["box"];
            if (b.size() == 4 && x >= b[0].asDouble() - 10 && x <= b[2].asDouble() + 10 && y >= b[1].asDouble() - 10 &&
                y <= b[3].asDouble() + 10)
                return true;
        }
        return false;
    }
    // The band counts 10 m beyond each bank, as parks do beyond their boxes.
    bool in_river(double y) const { return std::fabs(y - river_y_) < river_width_ / 2 + 10; }

    std::string next_name() {
        // Every stem with every kind before any name repeats.
        size_t i = street_count_++;
        // With kinds [Street, Lane] and stems [Oak, Elm], i = 0..4 gives Street Oak, Lane Oak,
        // Street Elm, Lane Elm, then Street Oak 2.
        std::string name = kinds_[i % kinds_.size()] + " " + stems_[(i / kinds_.size()) % stems_.size()];
        size_t round = i / (kinds_.size() * stems_.size());
        return round ? name + " " + std::to_string(round + 1) : name;
    }

    // A street from `from` to `to` (metres) along x (axis 0) or y, with its
    // houses on both sides.
    void street(int axis, double across, double from, double to, bool major) {
        // Maps a position along the street and an offset to its side onto east and north for the
        // chosen axis.
        auto point = [&](double along, double side) {
            return axis == 0 ? std::make_pair(along, across + side) : std::make_pair(across + side, along);
        };
        Osm_road road;
        road.highway = major ? "secondary" : "residential";
        road.names = named(next_name());
        // The half-metre slack keeps the end point at `to` despite the floating steps.
        for (double along = from; along <= to + 0.5; along += spacing_) {
            auto [x, y] = point(along, 0);
            road.points.push_back(at(x, y));
        }
        int odd = 1, even = 2;
        // Each block between street points gets houses at a quarter, half and three quarters of
        // its length on both sides.
        for (double block = from; block + 1 < to; block += spacing_)
            for (double step = 0.25; step < 0.9; step += 0.25)
                for (int side = -1; side <= 1; side += 2) {
                    const double along = block + spacing_ * step;
                    // Houses stand 18 m from the street; on axis 1 the side's sign is flipped.
                    auto [x, y] = point(along, 18.0 * side * (axis == 0 ? 1 : -1));
                    // No house goes into a park, into the river band, or outside the town.
                    if (in_park(x, y) || in_river(y) || x < 0 || y < 0 || x > width_ || y > height_) continue;
                    // Side -1 takes odd numbers 1, 3, 5 and side 1 even numbers 2, 4, 6, counted
                    // per street.
                    Osm_address address{road.names.name, std::to_string(side < 0 ? odd : even)};
                    (side < 0 ? odd : even) += 2;
                    // Every fourth house in the town becomes a bare address point, the others 12 m
                    // square buildings.
                    if (++house_count_ % 4 == 0) {
                        x_.address_points.push_back({{}, address, at(x, y)});
                    } else {
                        x_.buildings.push_back({"house", {}, address, rect(x - 6, y - 6, x + 6, y + 6)});
                    }
                }
        x_.roads.push_back(std::move(road));
    }

    void streets() {
        // With width 1000 and spacing 120 there are 8 columns; with segment 4, each row is two
        // streets, over columns 0-4 and 4-8.
        const int columns = int(width_ / spacing_), rows = int(height_ / spacing_);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < columns; c += segment_)
                street(0, r * spacing_, c * spacing_, std::min(columns, c + segment_) * spacing_, r % 5 == 0);
        for (int c = 0; c <= columns; ++c)
            for (int r = 0; r < rows; r += segment_)
                street(1, c * spacing_, r * spacing_, std::min(rows, r + segment_) * spacing_, c % 5 == 0);
    }

    void landscape() {
        const Json::Value& river = plan_["river"];
        if (river.isObject()) {
            // The ring runs west to east along the southern bank and back along the northern one,
            // each bank waving 4 m.
            Osm_feature water{"water:river", Osm_feature::area, named(river.get("name", "").asString()), {}};
            const double w = river_width_ / 2, margin = spacing_;
            for (double x = -margin; x <= width_ + margin; x += spacing_)
                water.points.push_back(at(x, river_y_ - w + 4 * std::sin(x / 300)));
            for (double x = width_ + margin; x >= -margin; x -= spacing_)
                water.points.push_back(at(x, river_y_ + w + 4 * std::sin(x / 300)));
            x_.features.push_back(std::move(water));
        }
        for (const Json::Value& p : plan_["parks"]) {
            const Json::Value& b = p["box"];
            if (b.size() != 4) refuse("park box [x0, y0, x1, y1]");
            x_.features.push_back({"landuse:park", Osm_feature::area, named(p["name"].asString()),
                                   rect(number(b[0], "park"), number(b[1], "park"), number(b[2], "park"),
                                        number(b[3], "park"))});
        }
        for (const Json::Value& p : plan_["pois"]) {
            const Json::Value& a = p["at"];
            if (a.size() != 2) refuse("poi at [x, y]");
            const Map_point where = at(number(a[0], "poi"), number(a[1], "poi"));
            const Json::Value& category = p["category"];
            // A category, when present, must be a non-empty string; without one the point becomes
            // a generic amenity feature.
            if (!category.isNull() && (!category.isString() || category.asString().empty()))
                refuse("poi category must be a category name");
            if (category.isString())
                x_.pois.push_back({{category.asString()}, named(p["name"].asString()), where});
            else
                x_.features.push_back({"poi:amenity", Osm_feature::point, named(p["name"].asString()), {where}});
        }
    }

    const Json::Value& plan_;
    const Json::Value& town_;
    Map_point origin_;
    double units_ = 1, width_ = 0, height_ = 0, spacing_ = 120, river_y_ = 0, river_width_ = 30;
    int segment_ = 4;
    std::vector<std::string> kinds_, stems_;
    size_t street_count_ = 0, house_count_ = 0;
    Osm_extract x_;
};

}  // namespace

bool is_town_plan(const std::string& json_text) {
    Json::Value root;
    // Any object with a "town" member counts; read_town_plan also needs that member to be an
    // object.
    return parse(json_text, root) && root.isMember("town");
}

Osm_extract read_town_plan(const std::string& json_text) {
    Json::Value root;
    if (!parse(json_text, root) || !root["town"].isObject()) refuse("not a town plan");
    return Town_builder(root).build();
}

}  // namespace mapbuild
