#include "mapbuild/osm_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <json/value.h>
#include <json/writer.h>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "mapbuild/path_pack.h"
#include "mapbuild/plane_geometry.h"
#include "mapbuild/principal_place.h"
#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"
#include "navcore/store2/status_words.h"

namespace mapbuild {
namespace {

using navcore::Map_point;

// Layers in the order of their numbers in the database.
const char* const admin_layers[] = {"admin:country",   "admin:region", "admin:capital", "admin:city major",
                                    "admin:city minor", "admin:town",   "admin:village", "admin:hamlet",
                                    "admin:district",   "admin:town part", "admin:village part",
                                    "admin:hamlet part"};
const char* const struct_layers[] = {"struct:house", "struct:building", "struct:building industrial",
                                     "struct:address point"};
const char* const feature_layers[] = {"water:river", "landuse:park", "poi:amenity", "water:area", "water:stream",
                                      "landuse:forest"};


// Status words of street names: the list the search reads abbreviations by.
using navcore::Status_word;
const std::vector<Status_word>& status_words() { return navcore::street_status_words(); }

const char* settlement_layer(const Osm_place* place) {
    if (!place) return "admin:town";
    if (place->place == "city") {
        if (place->capital_level == 2) return "admin:capital";
        return place->population >= 1000000 ? "admin:city major" : "admin:city minor";
    }
    if (place->place == "village") return "admin:village";
    if (place->place == "hamlet") return "admin:hamlet";
    return "admin:town";
}

// The layer of a settlement inside a municipality that is not its place (a
// village of a commune, a quarter of a town): a twin of its kind's layer
// that the style ranks below it, so that where the names of such a place
// and of a municipality's own place collide, the municipality's is drawn.
// Where both populations are given, a place at least as populous as its
// municipality's place keeps its kind's layer. Cities keep theirs.
const char* settlement_part_layer(const Osm_place& place, const Osm_place* municipality_place) {
    if (municipality_place && municipality_place->population > 0 && place.population >= municipality_place->population)
        return settlement_layer(&place);
    if (place.place == "town") return "admin:town part";
    if (place.place == "village") return "admin:village part";
    if (place.place == "hamlet") return "admin:hamlet part";
    return settlement_layer(&place);
}

// The kind of an administrative or settlement object, by its layer.
const char* admin_kind(const std::string& layer) {
    static const std::map<std::string, const char*> kinds = {
        {"admin:country", "country"}, {"admin:region", "region"},   {"admin:capital", "city"},
        {"admin:city major", "city"}, {"admin:city minor", "city"}, {"admin:town", "town"},
        {"admin:village", "village"}, {"admin:hamlet", "hamlet"},   {"admin:district", "suburb"},
        {"admin:town part", "town"},  {"admin:village part", "village"}, {"admin:hamlet part", "hamlet"},
    };
    auto it = kinds.find(layer);
    return it == kinds.end() ? "" : it->second;
}

// Whether a text holds a Cyrillic letter (U+0400-U+04FF: UTF-8 lead bytes
// 0xD0-0xD3).
bool has_cyrillic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
        if (lead >= 0xD0 && lead <= 0xD3 && (next & 0xC0) == 0x80) return true;
    }
    return false;
}

// A square rather than a street: a word "square" or a word ending in
// "platz" (Marktplatz, Platz der ...), ASCII letters in any case; Russian
// names say it with their status word (name class "square").
bool square_name(const std::string& name) {
    std::string word;
    auto ends_word = [&]() {
        bool square = word == "square" || (word.size() >= 5 && word.compare(word.size() - 5, 5, "platz") == 0);
        word.clear();
        return square;
    };
    for (char c : name) {
        if (c == ' ' || c == '-') {
            if (ends_word()) return true;
        } else {
            word.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        }
    }
    return ends_word();
}

struct Admin {
    int rank = 0;  // 2 country, 3-7 region, 8 settlement, 9-10 district
    std::string layer;
    Osm_names names;
    Area_shape shape;
    double area = 0;  // of the shape, square map units (asked for by every containment test)
    bool is_area = true;
    Map_point at;  // reference point: inside the area
    // Where the area's name is drawn: its label node, or for a settlement
    // its place node, when the area holds it; else the renderer finds a
    // point of the area itself.
    bool has_label_point = false;
    Map_point label_point;
    int parent = -1;
    int feature = -1;
};

// A path of the map before it is laid out into blocks: the path description itself,
// or, when the extract is consumed, its packed form (path_pack.h) in the
// mapper's store, which takes a fraction of the room.
struct Feature {
    uint32_t layer = 0;
    Map_rect box = Map_rect::empty_box();
    std::unique_ptr<Path_spec> path;  // null once packed
    Map_point first;                  // of the packed path: the first point of its first part
    uint32_t chunk = 0;               // where the packed path lies
    uint32_t offset = 0;
    uint32_t size = 0;

    Map_point first_point() const { return path ? path->parts[0].points[0] : first; }
};

class Mapper {
public:
    // With `consumed` (the same extract, handed over) each part of the
    // extract goes as soon as it is mapped, so that the extract and the
    // database spec are not held whole side by side.
    Mapper(const Osm_extract& extract, Osm_extract* consumed, const Mapping_options& options, Map_summary& summary)
        : x_(extract), consumed_(consumed), options_(options), summary_(summary) {}

    Database_spec run() {
        Database_spec spec;
        vocabulary(spec.vocabulary);
        admins();
        if (const Osm_place* place = principal_place(x_.places)) opening_place_ = place->at;
        release(&Osm_extract::places);
        release(&Osm_extract::boundaries);
        streets();
        release(&Osm_extract::roads);
        buildings_and_addresses();
        forget_street_lookup();
        release(&Osm_extract::buildings);
        release(&Osm_extract::address_points);
        points_of_interest();
        release(&Osm_extract::pois);
        landscape();
        release(&Osm_extract::features);
        // After the areas and every feature: the metadata names the data's
        // area and centre.
        spec.metadata_json = metadata();
        lay_out(spec.content);
        // Named points of interest are found by their categories' words
        // too ("tankstelle vaduz").
        for (const Category& c : options_.categories.categories)
            spec.keywords.name_keying_tags.push_back(tag_numbers_.at(c.name));
        road_graph(spec);
        summary_.skipped_relations = x_.skipped_relations;
        summary_.tags = uint32_t(spec.vocabulary.tags.size());
        for (const auto& l : spec.vocabulary.languages) summary_.languages.push_back(l.name);
        return spec;
    }

private:
    template <class T>
    void release(Extract_list<T> Osm_extract::*part) {
        if (consumed_) Extract_list<T>().swap(consumed_->*part);
    }

    // Vocabulary.
    // The language of the `name` tags: given, or ru_RU when most street
    // names are Cyrillic, else en_US.
    std::string default_language() const {
        if (!options_.default_language.empty()) return options_.default_language;
        std::set<std::string> streets;
        for (const Osm_road& r : x_.roads)
            if (!r.names.name.empty()) streets.insert(r.names.name);
        size_t cyrillic = 0;
        for (const std::string& name : streets) cyrillic += has_cyrillic(name);
        return cyrillic * 2 > streets.size() ? "ru_RU" : "en_US";
    }

    // Languages: those of `name:xx` records first (numbered as names()
    // numbers them), then the default language and the display-name
    // languages, each once.
    void vocabulary(Vocabulary& v) {
        v.with_languages = true;
        for (const std::string& l : options_.languages) {
            uint32_t index = uint32_t(v.languages.size());
            v.languages.push_back({index, l});
            if (l == "ru_RU") russian_ = index;
        }
        auto add_language = [&](const std::string& l) {
            for (const auto& known : v.languages)
                if (known.name == l) return;
            v.languages.push_back({uint32_t(v.languages.size()), l});
        };
        summary_.default_language = default_language();
        add_language(summary_.default_language);
        for (const std::string& l : options_.categories.languages) add_language(l);
        auto add_layer = [&](const std::string& name, uint32_t type) {
            if (layer_numbers_.count(name)) return;
            uint32_t index = uint32_t(v.layers.size());
            layer_numbers_[name] = index;
            v.layers.push_back({index, type, name});
        };
        for (const char* l : admin_layers) add_layer(l, 1);
        for (const char* l : struct_layers) add_layer(l, 1);
        for (const std::string& l : road_layer_names()) add_layer(l, 2);
        for (const char* l : feature_layers) add_layer(l, 1);
        for (const Category& c : options_.categories.categories) add_layer(c.layer(), 1);
        for (const Status_word& w : status_words()) {
            Vocabulary::Nameclass nc{uint32_t(v.nameclasses.size()), w.name, {}};
            if (russian_ != no_number) nc.texts.push_back({russian_, {w.full, w.brief, "", "", ""}});
            v.nameclasses.push_back(nc);
        }
        tags(v);
    }

    // Tags: one per category (its layer) and one per kind of object (the
    // layers of objects of that kind), with their display names.
    void tags(Vocabulary& v) {
        auto language = [&](const std::string& locale) {
            for (const auto& l : v.languages)
                if (l.name == locale) return l.index;
            throw std::logic_error("display language missing: " + locale);
        };
        auto add_tag = [&](const std::string& name, const std::map<std::string, std::string>& display,
                           std::vector<uint32_t> layers) {
            Vocabulary::Tag tag{uint32_t(v.tags.size()), 0, name, {}, {}, std::move(layers)};
            for (const auto& [locale, text] : display) tag.display_names.push_back({language(locale), text});
            tag_numbers_[name] = tag.index;
            v.tags.push_back(std::move(tag));
        };
        std::vector<uint32_t> roads;
        for (const std::string& name : road_layer_names())
            if (std::find(roads.begin(), roads.end(), layer(name)) == roads.end()) roads.push_back(layer(name));
        for (const Category& c : options_.categories.categories) add_tag(c.name, c.display, {layer(c.layer())});
        for (const Object_kind& k : options_.categories.kinds) {
            std::vector<uint32_t> layers;
            if (k.name == "street" || k.name == "square") layers = roads;
            for (const char* l : admin_layers)
                if (k.name == admin_kind(l)) layers.push_back(layer(l));
            add_tag(k.name, k.display, std::move(layers));
        }
    }

    // The tag of a kind of object; none when the table has no such kind.
    std::vector<uint32_t> kind_tags(const std::string& kind) const {
        auto it = tag_numbers_.find(kind);
        if (it == tag_numbers_.end() || !options_.categories.find_kind(kind)) return {};
        return {it->second};
    }

    // A name as the catalogue reads it: the plain name, or with languages
    // one member per locale that has a name and "neutral" for the name.
    Json::Value localized(const Osm_names& n) const {
        if (options_.languages.empty()) return n.name;
        Json::Value texts(Json::objectValue);
        texts["neutral"] = n.name;
        for (const std::string& locale : options_.languages) {
            auto it = n.local.find(locale.substr(0, locale.find('_')));
            if (it != n.local.end() && !it->second.empty()) texts[locale] = it->second;
        }
        return texts;
    }

    // The extract's own title, else the largest administrative area.
    Osm_names title() const {
        if (!x_.title.name.empty()) return x_.title;
        const Admin* largest = nullptr;
        for (const Admin& a : admins_)
            if (a.is_area && !a.names.name.empty() && (!largest || a.area > largest->area)) largest = &a;
        return largest ? largest->names : Osm_names{};
    }

    std::string metadata() const {
        Json::Value meta(Json::objectValue);
        Json::Value& props = meta["props"];
        props["map-id"] = options_.map_id;
        if (!options_.attribution.empty()) meta["copyright"] = options_.attribution;
        const Osm_names area = title();
        if (!area.name.empty()) {
            props["dataset:name"] = localized(area);
            props["dataset:coverage"] = localized(area);
        }
        if (!x_.supplier.empty()) props["dataset:supplier"] = x_.supplier;
        // The map's release is the date of its data, not of the build.
        if (!x_.source_date.empty()) {
            props["dataset:source-date"] = x_.source_date;
            props["dataset:release-date"] = x_.source_date;
        }
        if (!options_.build_date.empty()) props["dataset:build-date"] = options_.build_date;
        if (!options_.attribution.empty()) props["dataset:copyright"] = options_.attribution;
        std::optional<Map_point> opening = opening_place_;
        if (!opening) {
            Map_rect data = Map_rect::empty_box();
            for (const Feature& f : features_)
                if (!f.box.empty()) data.widen(f.box);
            if (!data.empty())
                opening = Map_point{int32_t((int64_t(data.min_x) + data.max_x) / 2),
                                    int32_t((int64_t(data.min_y) + data.max_y) / 2)};
        }
        if (opening) {
            const navcore::Geo_point at = navcore::map_point_to_geo(opening->x, opening->y);
            char position[96];
            std::snprintf(position, sizeof position, "%f %f 1:%d", at.lat * 180 / M_PI, at.lon * 180 / M_PI,
                          options_.default_scale);
            props["dataset:default-position"] = position;
        }
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        return Json::writeString(w, meta);
    }

    uint32_t layer(const std::string& name) const { return layer_numbers_.at(name); }

    // Names: `name` in the default language, then `name:xx` for the
    // languages asked for.
    std::vector<Name_spec> names(const Osm_names& n, bool with_class) {
        std::vector<Name_spec> out;
        auto add = [&](uint32_t language, const std::string& text) {
            if (text.empty()) return;
            Name_spec s{out.empty() ? 0u : 1u, 0, language, no_number, text};
            if (with_class) classify(s);
            out.push_back(std::move(s));
        };
        add(no_number, n.name);
        for (size_t i = 0; i < options_.languages.size(); ++i) {
            const std::string& locale = options_.languages[i];
            auto it = n.local.find(locale.substr(0, locale.find('_')));
            if (it != n.local.end()) add(uint32_t(i), it->second);
        }
        summary_.names += uint32_t(out.size());
        return out;
    }

    // A status word as the first or last word gives the name its class;
    // the word leaves the text only where the class shows it again (its
    // texts are in the name's language), so every word stays searchable.
    void classify(Name_spec& name) const {
        const std::string& t = name.text;
        for (size_t c = 0; c < status_words().size(); ++c)
            for (const std::string& w : status_words()[c].words) {
                std::string rest;
                if (t.size() > w.size() + 1 && t.compare(0, w.size() + 1, w + " ") == 0)
                    rest = t.substr(w.size() + 1);
                else if (t.size() > w.size() + 1 && t.compare(t.size() - w.size() - 1, w.size() + 1, " " + w) == 0)
                    rest = t.substr(0, t.size() - w.size() - 1);
                else
                    continue;
                name.name_class = uint32_t(c);
                if (name.language != no_number && name.language == russian_) name.text = rest;
                return;
            }
    }

    // With `complete` false the caller adds to the path before it packs it.
    int add_feature(const std::string& layer_name, Path_spec path, const Map_rect& box, bool complete = true) {
        Feature& f = features_.emplace_back();
        f.layer = layer(layer_name);
        f.box = box;
        f.path = std::make_unique<Path_spec>(std::move(path));
        if (complete) pack(f);
        summary_.paths_per_layer[layer_name] += 1;
        return int(features_.size() - 1);
    }

    // A consumed extract's features are held packed, in chunks that are
    // appended to, never moved.
    void pack(Feature& f) {
        if (!consumed_) return;
        static constexpr size_t chunk_bytes = size_t(1) << 20;
        packing_.clear();
        pack_path(*f.path, packing_);
        if (packed_.empty() || packed_.back().size() + packing_.size() > packed_.back().capacity()) {
            packed_.emplace_back().reserve(std::max(chunk_bytes, packing_.size()));
            if (packed_.size() > 0xFFFFFFFF) throw std::length_error("too many paths");
        }
        std::string& chunk = packed_.back();
        f.first = f.first_point();
        f.chunk = uint32_t(packed_.size() - 1);
        f.offset = uint32_t(chunk.size());
        f.size = uint32_t(packing_.size());
        chunk.append(packing_);
        f.path.reset();
    }

    int new_hier_obj() {
        hier_.emplace_back();
        hier_paths_.emplace_back();
        item_paths_.emplace_back();
        return int(hier_.size() - 1);
    }

    // Administrative areas and settlements.
    void admins() {
        std::unordered_map<int64_t, const Osm_place*> places_by_node;
        for (const Osm_place& p : x_.places) places_by_node[p.node_id] = &p;
        std::vector<bool> place_in_settlement(x_.places.size(), false);
        // The place of the municipality that holds a place, where it has one.
        std::vector<const Osm_place*> municipality_place(x_.places.size(), nullptr);
        std::unordered_set<const Osm_place*> settlement_places;
        for (const Osm_boundary& b : x_.boundaries) {
            Admin a;
            a.names = b.names;
            a.shape = Area_shape(b.outers, b.inners);
            a.area = a.shape.area();
            a.at = a.shape.interior_point();
            int level = b.admin_level;
            if (level <= 2) {
                a.rank = 2, a.layer = "admin:country";
            } else if (level <= 7) {
                a.rank = level, a.layer = "admin:region";
            } else if (level == 8) {
                a.rank = 8;
                const Osm_place* place = nullptr;
                for (int64_t id : b.centre_nodes) {
                    auto it = places_by_node.find(id);
                    if (it != places_by_node.end() && place_rank(it->second->place) > 0) {
                        place = it->second;
                        break;
                    }
                }
                // Else the place inside: the one named like the area, else
                // the largest.
                std::vector<size_t> inside;
                for (size_t i = 0; i < x_.places.size(); ++i) {
                    const Osm_place& p = x_.places[i];
                    if (place_rank(p.place) == 0 || !a.shape.contains(p.at)) continue;
                    place_in_settlement[i] = true;
                    inside.push_back(i);
                    if (place && (place->names.name == a.names.name || b.centre_nodes.size())) continue;
                    if (!place || p.names.name == a.names.name || place_rank(p.place) > place_rank(place->place))
                        place = &p;
                }
                if (place && a.shape.contains(place->at)) {
                    a.at = place->at;
                    a.has_label_point = true;
                    a.label_point = place->at;
                    settlement_places.insert(place);
                    for (size_t i : inside) municipality_place[i] = place;
                }
                a.layer = settlement_layer(place);
            } else {
                a.rank = level, a.layer = "admin:district";
            }
            for (int64_t id : b.label_nodes) {
                auto it = places_by_node.find(id);
                if (it == places_by_node.end() || !a.shape.contains(it->second->at)) continue;
                a.has_label_point = true;
                a.label_point = it->second->at;
                break;
            }
            admins_.push_back(std::move(a));
        }
        // Settlements inside a municipality that are not its own place (the
        // villages of a commune, the quarters of a town) are drawn by name at
        // their place: points of their settlement layer's part twin, found by
        // search through the municipality.
        for (size_t i = 0; i < x_.places.size(); ++i) {
            const Osm_place& p = x_.places[i];
            if (!place_in_settlement[i] || settlement_places.count(&p) || place_rank(p.place) == 0 ||
                p.names.name.empty())
                continue;
            Path_spec path;
            path.kind = 3;
            path.parts.push_back({0, {p.at}});
            for (const Name_spec& n : names(p.names, false)) path.entries.push_back(n);
            Map_rect box = Map_rect::empty_box();
            box.widen(p.at.x, p.at.y);
            add_feature(settlement_part_layer(p, municipality_place[i]), std::move(path), box);
        }
        for (size_t i = 0; i < x_.places.size(); ++i) {
            const Osm_place& p = x_.places[i];
            if (place_in_settlement[i] || place_rank(p.place) == 0 || p.names.name.empty()) continue;
            Admin a;
            a.rank = 8;
            a.layer = settlement_layer(&p);
            a.names = p.names;
            a.is_area = false;
            a.at = p.at;
            admins_.push_back(std::move(a));
        }
        // Parents: the smallest area of the nearest rank above that holds
        // the object's reference point.
        for (Admin& a : admins_) a.parent = container(a.at, a.rank - 1);
        for (Admin& a : admins_) {
            int h = new_hier_obj();
            admin_hier_.push_back(h);
            Hier_obj_spec& o = hier_[h];
            o.names = names(a.names, false);
            o.tags = kind_tags(admin_kind(a.layer));
            o.reference_point = a.at;
            Path_spec path;
            path.kind = a.is_area ? 1 : 3;
            Map_rect box = Map_rect::empty_box();
            if (a.is_area) {
                box = a.shape.box();
                // The label point goes first: the renderer labels the area
                // there and nowhere else.
                if (a.has_label_point) path.parts.push_back({0, {a.label_point}});
            } else {
                path.parts.push_back({0, {a.at}});
                box.widen(a.at.x, a.at.y);
            }
            o.box = box;
            for (const Name_spec& n : o.names) path.entries.push_back(n);
            Hier_link_entry link;
            link.hier_obj = h;
            link.tags = o.tags;
            path.entries.push_back(link);
            a.feature = add_feature(a.layer, std::move(path), box, false);
            hier_paths_[h].push_back(a.feature);
        }
        // The rings of the areas.
        size_t k = 0;
        for (const Osm_boundary& b : x_.boundaries) {
            Path_spec& path = *features_[admins_[k++].feature].path;
            for (const Ring& r : b.outers) path.parts.push_back({3, r});
            for (const Ring& r : b.inners) path.parts.push_back({1, r});
        }
        for (const Admin& a : admins_) pack(features_[size_t(a.feature)]);
        for (size_t i = 0; i < admins_.size(); ++i)
            if (admins_[i].parent >= 0) hier_[admin_hier_[i]].parents.push_back({admin_hier_[admins_[i].parent], 0});
        summary_.hierarchy_objects += uint32_t(admins_.size());
        top_area_ = top_area();
    }

    // The administrative area of the highest rank up to max_rank that holds
    // p (the smallest of that rank); -1 when none.
    int container(Map_point p, int max_rank) const {
        int best = -1;
        double best_area = 0;
        for (size_t i = 0; i < admins_.size(); ++i) {
            const Admin& a = admins_[i];
            if (!a.is_area || a.rank > max_rank || !a.shape.contains(p)) continue;
            double area = a.area;
            if (best < 0 || a.rank > admins_[best].rank || (a.rank == admins_[best].rank && area < best_area))
                best = int(i), best_area = area;
        }
        return best;
    }

    // The settlement (or, outside settlements, the nearest settlement
    // point within 2 km, else the region or country) an address or a
    // street belongs to; -1 when nothing holds the point.
    int settlement_of(Map_point p) const {
        int c = container(p, 8);
        if (c >= 0 && admins_[c].rank == 8) return c;
        const int nearest = nearest_point_settlement(p, 2000);
        return nearest >= 0 ? nearest : c;
    }

    // The nearest settlement without an area within `metres` of p; -1 when
    // none.
    int nearest_point_settlement(Map_point p, double metres) const {
        double best = metres * units_per_metre(p);
        best *= best;
        int nearest = -1;
        for (size_t i = 0; i < admins_.size(); ++i) {
            const Admin& a = admins_[i];
            if (a.is_area || a.rank != 8) continue;
            double dx = double(a.at.x) - p.x, dy = double(a.at.y) - p.y;
            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = int(i);
        }
        return nearest;
    }

    // The map's own top area: the largest of the highest rank (its
    // country); -1 when the map has no area.
    int top_area() const {
        int top = -1;
        for (size_t i = 0; i < admins_.size(); ++i) {
            const Admin& a = admins_[i];
            if (!a.is_area) continue;
            if (top < 0 || a.rank < admins_[size_t(top)].rank ||
                (a.rank == admins_[size_t(top)].rank && a.area > admins_[size_t(top)].area))
                top = int(i);
        }
        return top;
    }

    static double units_per_metre(Map_point p) { return 1.0 / navcore::map_point_distance(p.x, p.y, p.x + 1, p.y); }

    // Streets: one object per name and settlement, holding its road paths
    // (a car road cut at its junctions gives several, road_network.h).
    void streets() {
        // The pieces' points stay in the roads until each piece's path takes
        // them.
        network_ = build_road_network(x_.roads, false);
        // The network holds what the node ids and road tags said.
        if (consumed_)
            for (Osm_road& r : consumed_->roads) {
                std::vector<int64_t>().swap(r.node_ids);
                std::map<std::string, std::string>().swap(r.tags);
            }
        piece_feature_.assign(network_.pieces.size(), -1);
        // The graph needs only a little of each piece until the layout says
        // where the road paths went.
        graph_ = Graph_network();
        graph_.pieces.reserve(network_.pieces.size());
        const auto layer_number = [&](const std::string& name) { return layer(name); };
        size_t next = 0;
        for (size_t i = 0; i < x_.roads.size(); ++i) {
            const Osm_road& r = x_.roads[i];
            int street = -1, named = -1;
            std::vector<Name_spec> road_names;
            if (!r.names.name.empty()) {
                Map_rect box = box_of(r.points);
                int settlement = settlement_of(middle_point(r.points));
                auto key = std::make_pair(r.names.name, settlement);
                auto it = street_by_key_.find(key);
                if (it == street_by_key_.end()) {
                    street = new_hier_obj();
                    street_by_key_[key] = street;
                    const std::string spelling = navcore::street_name_key(r.names.name);
                    street_by_spelling_.emplace(std::make_pair(spelling, settlement), street);
                    streets_by_spelling_[spelling].push_back(street);
                    Hier_obj_spec& o = hier_[street];
                    o.names = names(r.names, true);
                    o.tags = kind_tags(is_square(r.names.name, o.names) ? "square" : "street");
                    o.reference_point = middle_point(r.points);
                    o.box = box;
                    if (settlement >= 0) o.parents.push_back({admin_hier_[settlement], 0});
                    ++summary_.streets;
                    ++summary_.hierarchy_objects;
                } else {
                    street = it->second;
                    hier_[street].box.widen(box);
                }
                road_names = names(r.names, true);
                named = street;
            }
            // Each piece goes once its path is made; the graph keeps what it
            // needs of it.
            for (bool first = true; !network_.pieces.empty() && network_.pieces.front().road == i;
                 ++next, network_.pieces.pop_front(), first = false) {
                Road_piece& piece = network_.pieces.front();
                graph_.pieces.push_back(graph_piece(piece, layer_number));
                if (piece.rules.layer.empty()) continue;
                piece.points.assign(r.points.begin() + piece.first_point,
                                    r.points.begin() + piece.first_point + piece.point_count);
                if (!first) summary_.names += uint32_t(road_names.size());
                std::vector<Path_entry> entries(road_names.begin(), road_names.end());
                if (street >= 0) {
                    Hier_link_entry link;
                    link.hier_obj = street;
                    link.tags = hier_[street].tags;
                    entries.push_back(link);
                }
                Path_spec path = road_path_spec(piece, std::move(entries));
                int f = add_feature(piece.rules.layer, std::move(path), box_of(piece.points));
                piece_feature_[next] = f;
                if (street >= 0) hier_paths_[street].push_back(f);
            }
            // Addresses look for the nearest street of their name along its
            // roads, after the roads of a consumed extract are gone: the
            // lines then move here.
            if (named >= 0) {
                if (consumed_) {
                    kept_lines_.push_back(std::move(consumed_->roads[i].points));
                    street_lines_[named].push_back(&kept_lines_.back());
                } else {
                    street_lines_[named].push_back(&r.points);
                }
            }
            // A consumed road is done once its pieces have their paths: its
            // room serves the paths and streets made next.
            if (consumed_) consumed_->roads[i] = Osm_road();
        }
        graph_.vertices = std::move(network_.vertices);
        graph_.edges = std::move(network_.edges);
        graph_.unparsed_maxspeeds = network_.unparsed_maxspeeds;
        graph_.fork_vertices = network_.fork_vertices;
        network_ = Road_network();
    }

    // Once the addresses are attached, nothing looks streets up by name or
    // along their roads.
    void forget_street_lookup() {
        decltype(street_by_key_)().swap(street_by_key_);
        decltype(street_by_spelling_)().swap(street_by_spelling_);
        decltype(streets_by_spelling_)().swap(streets_by_spelling_);
        decltype(roadless_by_key_)().swap(roadless_by_key_);
        decltype(street_lines_)().swap(street_lines_);
        decltype(kept_lines_)().swap(kept_lines_);
    }

    bool is_square(const std::string& name, const std::vector<Name_spec>& names) const {
        for (const Name_spec& n : names)
            if (n.name_class != no_number && std::string(status_words()[n.name_class].name) == "square") return true;
        return square_name(name);
    }

    // The graph of the car roads, once the layout says where each road path
    // went (its record's place is the edges' road id).
    void road_graph(Database_spec& spec) {
        spec.graph = road_graph_spec(
            graph_, [&](uint32_t piece) { return feature_refs_[size_t(piece_feature_[piece])]; }, &summary_.graph);
        graph_ = Graph_network();
    }

    // The street object of an address: the street of that name in the
    // address's settlement, else the nearest of that name within 1 km. A
    // name matches in its own spelling first, then in any spelling of the
    // same key ("Zollstr." for "Zollstrasse", "rue" for "Rue").
    int street_of(const Osm_address& a, Map_point at, int settlement) const {
        if (a.street.empty()) return -1;
        auto it = street_by_key_.find({a.street, settlement});
        if (it != street_by_key_.end()) return it->second;
        const std::string spelling = navcore::street_name_key(a.street);
        auto spelled = street_by_spelling_.find({spelling, settlement});
        if (spelled != street_by_spelling_.end()) return spelled->second;
        auto named = streets_by_spelling_.find(spelling);
        if (named == streets_by_spelling_.end()) return -1;
        const double limit = 1000 * units_per_metre(at);
        double best = limit * limit;
        int nearest = -1;
        for (int s : named->second)
            for (const std::vector<Map_point>* line : street_lines_.at(s)) {
                double d = squared_distance_to_line(at, *line);
                if (d <= best) best = d, nearest = s;
            }
        return nearest;
    }

    // A street named by addresses only: one object per spelling and
    // settlement, its box the box of its houses.
    int street_without_road(const Osm_address& a, Map_point at, int settlement) {
        const auto key = std::make_pair(navcore::street_name_key(a.street), settlement);
        auto it = roadless_by_key_.find(key);
        if (it != roadless_by_key_.end()) return it->second;
        const int street = new_hier_obj();
        roadless_by_key_[key] = street;
        Hier_obj_spec& o = hier_[street];
        o.names = names(Osm_names{a.street, {}}, true);
        o.tags = kind_tags(is_square(a.street, o.names) ? "square" : "street");
        o.reference_point = at;
        o.box = Map_rect::empty_box();
        if (settlement >= 0) o.parents.push_back({admin_hier_[settlement], 0});
        ++summary_.streets_without_road;
        ++summary_.hierarchy_objects;
        return street;
    }

    // Where an address that no settlement holds files its street: the area
    // that holds it, else the nearest settlement point within a few
    // kilometres (a city cut out of its country has its place node and no
    // polygon), else the map's top area; -1 when the map has none.
    int place_above_settlements(Map_point at, int container) const {
        if (container >= 0) return container;
        const int near = nearest_point_settlement(at, 5000);
        return near >= 0 ? near : top_area_;
    }

    // Every address with a street name becomes a house of a street: the
    // street of its name in its settlement (or near it), else a street of
    // its own there; outside every settlement the same one level up, so
    // that no address of the data is lost.
    void attach(const Osm_address& a, Map_point at, int feature) {
        if (a.street.empty()) {
            // A number without a street name (addr:place and the like)
            // names no street to file it under; the path keeps it.
            ++summary_.numbers_without_street;
            return;
        }
        const std::string spelling = navcore::street_name_key(a.street);
        if (spelling.empty()) {
            // Nothing in the name to search it by.
            ++summary_.addresses_not_attached;
            return;
        }
        const int settlement = settlement_of(at);
        const bool outside = settlement < 0 || admins_[size_t(settlement)].rank != 8;
        int street = street_of(a, at, settlement);
        int place = settlement;
        if (street < 0 && outside) {
            place = place_above_settlements(at, settlement);
            auto named = street_by_spelling_.find({spelling, place});
            if (place != settlement && named != street_by_spelling_.end()) street = named->second;
        }
        const bool roadless = street < 0;
        if (roadless) street = street_without_road(a, at, place);
        ++summary_.addresses_attached;
        if (outside) ++summary_.addresses_above_settlements;
        item_paths_[street].push_back({a.housenumber, feature});
        if (roadless) hier_[street].box.widen(features_[size_t(feature)].box);
    }

    // The house number is the path's main name, which the nearby search
    // shows as the building's name; the building's own name follows.
    std::vector<Name_spec> house_names(const Osm_address& a, const Osm_names& n) {
        std::vector<Name_spec> out;
        if (!a.housenumber.empty()) out.push_back({0, 0, no_number, no_number, a.housenumber});
        for (Name_spec& s : names(n, false)) {
            s.kind = out.empty() ? s.kind : 1;
            out.push_back(std::move(s));
        }
        summary_.names += a.housenumber.empty() ? 0 : 1;
        return out;
    }

    void buildings_and_addresses() {
        auto building = [&](const Osm_building& b) {
            Path_spec path;
            path.parts.push_back({3, b.ring});
            for (Name_spec& n : house_names(b.address, b.names)) path.entries.push_back(std::move(n));
            const char* layer_name = !b.address.empty()             ? "struct:house"
                                     : b.building == "industrial" ? "struct:building industrial"
                                                                    : "struct:building";
            int f = add_feature(layer_name, std::move(path), box_of(b.ring));
            if (!b.address.empty()) attach(b.address, Area_shape({b.ring}, {}).interior_point(), f);
        };
        if (consumed_ && x_.take_buildings) {
            // The packed buildings go as they are mapped.
            x_.take_buildings([&](Osm_building&& b) { building(b); });
            consumed_->take_buildings = nullptr;
            consumed_->unpack_buildings = nullptr;
        } else if (x_.unpack_buildings) {
            x_.unpack_buildings([&](Osm_building&& b) { building(b); });
            if (consumed_) consumed_->unpack_buildings = nullptr;
        } else {
            for (const Osm_building& b : x_.buildings) building(b);
        }
        for (const Osm_address_point& a : x_.address_points) {
            Path_spec path;
            path.kind = 3;
            path.parts.push_back({0, {a.at}});
            for (Name_spec& n : house_names(a.address, a.names)) path.entries.push_back(std::move(n));
            Map_rect box = Map_rect::empty_box();
            box.widen(a.at.x, a.at.y);
            int f = add_feature("struct:address point", std::move(path), box);
            attach(a.address, a.at, f);
        }
    }

    // Points of interest: a point on the layer of each of their categories,
    // linked with that category's tag; a named one is also a hierarchy
    // object under its settlement, with all its categories' tags. Points
    // whose categories the table lacks are named amenities of no category.
    void points_of_interest() {
        for (const Osm_poi& p : x_.pois) {
            std::vector<const Category*> categories;
            for (const std::string& name : p.categories)
                if (const Category* c = options_.categories.find_category(name)) categories.push_back(c);
            if (categories.empty()) {
                if (!p.names.name.empty())
                    uncategorised_points_.push_back({"poi:amenity", Osm_feature::point, p.names, {p.at}});
                continue;
            }
            ++summary_.pois;
            Map_rect box = Map_rect::empty_box();
            box.widen(p.at.x, p.at.y);
            const std::vector<Name_spec> poi_names = names(p.names, false);
            int h = -1;
            if (!poi_names.empty()) {
                h = new_hier_obj();
                Hier_obj_spec& o = hier_[h];
                o.names = poi_names;
                o.reference_point = p.at;
                o.box = box;
                for (const Category* c : categories) o.tags.push_back(tag_numbers_.at(c->name));
                const int settlement = settlement_of(p.at);
                if (settlement >= 0) o.parents.push_back({admin_hier_[settlement], 0});
                ++summary_.hierarchy_objects;
                ++summary_.named_pois;
            }
            for (const Category* c : categories) {
                Path_spec path;
                path.kind = 3;
                path.parts.push_back({0, {p.at}});
                for (const Name_spec& n : poi_names) path.entries.push_back(n);
                Hier_link_entry link;
                link.hier_obj = h;
                link.tags = {tag_numbers_.at(c->name)};
                path.entries.push_back(link);
                const int f = add_feature(c->layer(), std::move(path), box);
                if (h >= 0) hier_paths_[h].push_back(f);
                ++summary_.pois_per_category[c->name];
            }
        }
    }

    void landscape() {
        auto draw = [&](const Osm_feature& f) {
            Path_spec path;
            path.kind = f.kind == Osm_feature::point ? 3 : 1;
            path.parts.push_back({f.kind == Osm_feature::area ? 3u : f.kind == Osm_feature::line ? 2u : 0u, f.points});
            for (const Ring& hole : f.holes) path.parts.push_back({1u, hole});
            for (Name_spec& n : names(f.names, false)) path.entries.push_back(std::move(n));
            add_feature(f.layer, std::move(path), box_of(f.points));
        };
        for (const Osm_feature& f : x_.features) draw(f);
        for (const Osm_feature& f : uncategorised_points_) draw(f);
    }

    // One block per square of the block size, holding the features whose
    // first point lies in it; the block's rectangle is the box of its
    // features. Then the hierarchy objects learn where their paths went.
    void lay_out(Map_content& content) {
        std::vector<Path_ref> refs(features_.size());
        if (!features_.empty()) {
            const Map_point first = features_[0].first_point();
            const double size = std::max(1.0, options_.block_size_metres * units_per_metre(first));
            std::map<std::pair<int64_t, int64_t>, std::map<uint32_t, std::vector<size_t>>> squares;
            for (size_t i = 0; i < features_.size(); ++i) {
                const Map_point p = features_[i].first_point();
                squares[{int64_t(std::floor(p.x / size)), int64_t(std::floor(p.y / size))}][features_[i].layer]
                    .push_back(i);
            }
            // A consumed extract's packed paths move to their lists in
            // feature order, which is nearly the order they were packed in,
            // and each chunk goes once its last path has moved: the paths
            // are never held twice.
            struct Packed_list {
                uint32_t layer = 0;
                uint32_t count = 0;
                std::string bytes;
            };
            std::vector<std::vector<Packed_list>> packed_lists;
            for (auto& [square, layers] : squares) {
                Block_spec block;
                Map_rect rect = Map_rect::empty_box();
                const uint32_t b = uint32_t(content.blocks.size());
                if (consumed_) packed_lists.emplace_back();
                uint32_t l = 0;
                for (auto& [layer_number, members] : layers) {
                    Layer_list_spec list{layer_number, {}};
                    if (consumed_) {
                        Packed_list& packed = packed_lists.back().emplace_back();
                        packed.layer = layer_number;
                        packed.count = uint32_t(members.size());
                        size_t bytes = 0;
                        for (size_t m : members) bytes += features_[m].size;
                        packed.bytes.reserve(bytes);
                    } else {
                        list.paths.reserve(members.size());
                    }
                    for (size_t p = 0; p < members.size(); ++p) {
                        Feature& f = features_[members[p]];
                        rect.widen(f.box);
                        refs[members[p]] = {b, l, uint32_t(p), false};
                        if (f.path) list.paths.push_back(std::move(*f.path));
                    }
                    if (!consumed_) block.lists.push_back(std::move(list));
                    ++l;
                }
                block.rect = rect;
                content.blocks.push_back(std::move(block));
                layers.clear();
            }
            if (consumed_) {
                std::vector<uint32_t> left_in_chunk(packed_.size(), 0);
                for (const Feature& f : features_) ++left_in_chunk[f.chunk];
                // In feature order, which is each list's order of members.
                for (size_t i = 0; i < features_.size(); ++i) {
                    const Feature& f = features_[i];
                    packed_lists[refs[i].block][refs[i].list].bytes.append(packed_[f.chunk], f.offset, f.size);
                    if (--left_in_chunk[f.chunk] == 0) std::string().swap(packed_[f.chunk]);
                }
                for (size_t b = 0; b < packed_lists.size(); ++b) {
                    std::string& out = content.blocks[b].packed_lists;
                    size_t bytes = 0;
                    for (const Packed_list& list : packed_lists[b]) bytes += list.bytes.size() + 16;
                    out.reserve(bytes);
                    for (Packed_list& list : packed_lists[b]) {
                        pack_list_head(list.layer, list.count, out);
                        out += list.bytes;
                        std::string().swap(list.bytes);
                    }
                    out.shrink_to_fit();
                }
            }
        }
        features_.clear();
        features_.shrink_to_fit();
        std::vector<std::string>().swap(packed_);
        for (size_t h = 0; h < hier_.size(); ++h) {
            for (int f : hier_paths_[h]) hier_[h].paths.push_back(refs[size_t(f)]);
            for (const auto& [number, f] : item_paths_[h]) {
                Item_spec item;
                item.name = number;
                item.paths.push_back(refs[size_t(f)]);
                hier_[h].items.push_back(std::move(item));
            }
            if (hier_[h].items.size() > 0xFFFF) throw std::invalid_argument("a street with more than 65535 addresses");
        }
        content.hier_objs = std::move(hier_);
        feature_refs_ = std::move(refs);
    }

    const Osm_extract& x_;
    Osm_extract* consumed_;
    const Mapping_options& options_;
    Map_summary& summary_;
    uint32_t russian_ = no_number;
    std::map<std::string, uint32_t> layer_numbers_;
    std::map<std::string, uint32_t> tag_numbers_;
    std::vector<Osm_feature> uncategorised_points_;  // points of interest of no known category
    std::vector<Admin> admins_;
    std::vector<int> admin_hier_;
    int top_area_ = -1;  // admins_ index of the map's top area
    // A deque: a large map's features are never copied to grow.
    std::deque<Feature> features_;
    // Where the map opens (principal_place.h); the centre of the data's box
    // without one.
    std::optional<Map_point> opening_place_;
    std::vector<std::string> packed_;  // chunks of packed features
    std::string packing_;
    std::vector<Hier_obj_spec> hier_;
    std::vector<std::vector<int>> hier_paths_;
    std::vector<std::vector<std::pair<std::string, int>>> item_paths_;
    std::map<std::pair<std::string, int>, int> street_by_key_;
    // By street_name_key: streets of roads, and streets of addresses only.
    std::map<std::pair<std::string, int>, int> street_by_spelling_;
    std::map<std::string, std::vector<int>> streets_by_spelling_;
    std::map<std::pair<std::string, int>, int> roadless_by_key_;
    std::map<int, std::vector<const std::vector<Map_point>*>> street_lines_;
    std::deque<std::vector<Map_point>> kept_lines_;  // the lines of a consumed extract's named roads
    Road_network network_;  // while the streets are made
    Graph_network graph_;   // from then on
    std::vector<int> piece_feature_;  // feature of each road piece
    std::vector<Path_ref> feature_refs_;  // where each feature went
};

}  // namespace

Database_spec map_osm_extract(const Osm_extract& extract, const Mapping_options& options, Map_summary& summary) {
    summary = {};
    return Mapper(extract, nullptr, options, summary).run();
}

Database_spec map_osm_extract(Osm_extract&& extract, const Mapping_options& options, Map_summary& summary) {
    summary = {};
    Database_spec spec = Mapper(extract, &extract, options, summary).run();
    extract = Osm_extract();
    return spec;
}

}  // namespace mapbuild
