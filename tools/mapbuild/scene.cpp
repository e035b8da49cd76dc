/*
 * Turns a JSON scene into one database spec per entry of "databases". parse insists on an object,
 * Frame converts metres east and north of the origin into map points, and a Database_reader per
 * database builds the spec. read() runs its steps in a fixed order: vocabulary numbering, then
 * features (listed, then grid), road cutting, hierarchy numbering, block layout, and finally
 * hierarchy objects and the routing graph. The last two read the Path_ref that block layout gives
 * each feature. Any malformed input ends in refuse, which throws std::invalid_argument with a
 * "scene: " prefix.
 */
#include "mapbuild/scene.h"

#include <algorithm>
#include <cmath>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "mapbuild/road_network.h"
#include "navcore/geo_math.h"

namespace mapbuild {
namespace {

[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument("scene: " + what); }

Json::Value parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The parser's own error text becomes the message of the exception.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) refuse(errors);
    if (!root.isObject()) refuse("not an object");
    return root;
}

struct Frame {
    Map_point origin;
    double units_per_metre = 1;

    explicit Frame(const Json::Value& scene) {
        const Json::Value& o = scene["origin"];
        if (!o.isArray() || o.size() != 2 || !o[0].isNumeric() || !o[1].isNumeric()) refuse("origin [lon, lat]");
        // Degrees to radians, as geo_to_map_point_checked takes them.
        double lon = o[0].asDouble() * M_PI / 180, lat = o[1].asDouble() * M_PI / 180;
        auto p = navcore::geo_to_map_point_checked(lon, lat);
        if (!p) refuse("origin out of range");
        origin = *p;
        // Units per metre is the inverse of the metre length of one map unit east of the origin,
        // and this one scale is used on both axes.
        units_per_metre = 1.0 / navcore::map_point_distance(origin.x, origin.y, origin.x + 1, origin.y);
    }
    Map_point at(double east, double north) const {
        double x = origin.x + east * units_per_metre, y = origin.y + north * units_per_metre;
        // The negated test also refuses NaN, and keeping both values under 2e9 keeps the rounded
        // result inside int32_t.
        if (!(std::fabs(x) < 2e9 && std::fabs(y) < 2e9)) refuse("position out of range");
        return {int32_t(std::lround(x)), int32_t(std::lround(y))};
    }
    Map_point at(const Json::Value& pair) const {
        if (!pair.isArray() || pair.size() != 2 || !pair[0].isNumeric() || !pair[1].isNumeric())
            refuse("position [east, north]");
        return at(pair[0].asDouble(), pair[1].asDouble());
    }
};

// Names to the database's numbers, in the order the scene lists them.
struct Numbers {
    std::map<std::string, uint32_t> by_name;
    uint32_t of(const std::string& name, const char* what) const {
        auto it = by_name.find(name);
        if (it == by_name.end()) refuse(std::string("unknown ") + what + " " + name);
        return it->second;
    }
    uint32_t add(const std::string& name) {
        // Numbers go out as 0, 1, 2 in order of adding, so the next number is always the count so
        // far; a name added twice is refused.
        uint32_t n = uint32_t(by_name.size());
        if (!by_name.emplace(name, n).second) refuse("twice: " + name);
        return n;
    }
};

struct Feature {
    uint32_t layer = 0;
    Path_spec path;
    Map_rect box = Map_rect::empty_box();
    std::vector<Name_spec> names;
    std::vector<uint32_t> tags;
    std::vector<std::string> houses;
    bool admin_area = false;
    int hier_obj = -1;  // named features are hierarchy objects
    // Set by lay_out_blocks: the block, list and path index of this feature's path.
    Path_ref ref;
    int road = -1;   // a road of the network: its index among the roads
    int owner = -1;  // a later piece of a road: the feature of its first piece
    int piece = -1;  // its piece of the road network
};

class Database_reader {
public:
    Database_reader(const Json::Value& db, const Frame& frame) : db_(db), frame_(frame) {}

    Database_spec read() {
        Database_spec spec;
        Json::Value meta(Json::objectValue);
        // The scene's own "props" go into the metadata as they stand.
        if (db_.isMember("props")) {
            if (!db_["props"].isObject()) throw std::invalid_argument("scene: \"props\" is not an object");
            meta["props"] = db_["props"];
        }
        // When the scene gives no props, these operator[] calls create a props object that holds
        // only map-id.
        if (!meta["props"].isMember("map-id")) meta["props"]["map-id"] = db_.get("map-id", "town").asString();
        Json::StreamWriterBuilder w;
        // An empty indentation gives the metadata as one compact line.
        w["indentation"] = "";
        spec.metadata_json = Json::writeString(w, meta);
        // Kept so road_layer can add layers to the vocabulary while roads are cut; it is only used
        // inside read.
        vocabulary_ = &spec.vocabulary;
        read_vocabulary(spec.vocabulary);
        // Listed features are read before the grid, so grid streets come after them in every later
        // numbering.
        for (const Json::Value& f : db_["features"]) features_.push_back(feature(f));
        if (db_.isMember("grid")) grid(db_["grid"]);
        road_network();
        link_hierarchy();
        lay_out_blocks(spec.content);
        add_hier_objs(spec.content);
        if (!network_.vertices.empty())
            spec.graph = road_graph_spec(
                network_, [&](const std::string& name) { return road_layer(name); },
                [&](uint32_t piece) { return features_[size_t(piece_feature_[piece])].ref; }, nullptr);
        return spec;
    }

private:
    void read_vocabulary(Vocabulary& v) {
        for (const Json::Value& l : db_["languages"]) {
            std::string name = l.asString();
            v.languages.push_back({languages_.add(name), name});
        }
        for (const Json::Value& l : db_["layers"]) {
            std::string name = l["name"].asString();
            // A layer without "type" gets type 1.
            v.layers.push_back({layers_.add(name), l.get("type", 1).asUInt(), name});
        }
        for (const Json::Value& c : db_["name-classes"]) {
            Vocabulary::Nameclass nc{classes_.add(c["name"].asString()), c["name"].asString(), {}};
            for (const std::string& lang : c["texts"].getMemberNames()) {
                Vocabulary::Text_set set{languages_.of(lang, "language"), {}};
                const Json::Value& texts = c["texts"][lang];
                // Only the first five texts of a language are kept.
                for (Json::ArrayIndex i = 0; i < 5 && i < texts.size(); ++i) set.texts[i] = texts[i].asString();
                nc.texts.push_back(set);
            }
            v.nameclasses.push_back(nc);
        }
        for (const Json::Value& t : db_["tags"]) {
            Vocabulary::Tag tag{tags_.add(t["name"].asString()), t.get("flags", 0).asUInt(), t["name"].asString(),
                                {}, {}, {}};
            for (const std::string& lang : t["display"].getMemberNames())
                tag.display_names.push_back({languages_.of(lang, "language"), t["display"][lang].asString()});
            for (const Json::Value& text : t["texts"]) tag.texts.push_back(text.asString());
            for (const Json::Value& layer : t["layers"]) tag.layers.push_back(layers_.of(layer.asString(), "layer"));
            v.tags.push_back(tag);
        }
    }

    std::vector<Name_spec> names(const Json::Value& f) const {
        std::vector<Name_spec> out;
        // A feature without "name-class" gets no_number.
        uint32_t name_class = f.isMember("name-class") ? classes_.of(f["name-class"].asString(), "name class")
                                                       : no_number;
        // The languages in the database's order: the first given is the
        // main name, the others its alternatives.
        std::vector<std::pair<uint32_t, std::string>> given;
        for (const std::string& lang : f["names"].getMemberNames())
            given.emplace_back(languages_.of(lang, "language"), f["names"][lang].asString());
        // Sorting puts the pairs in language-number order: with ru_RU as 0 and en_US as 1, names
        // given as {en_US, ru_RU} yield ru_RU as the main name (0) and en_US as an alternative
        // (1).
        std::sort(given.begin(), given.end());
        for (const auto& [language, text] : given)
            out.push_back({out.empty() ? 0u : 1u, 0, language, name_class, text});
        return out;
    }

    Feature feature(const Json::Value& f) {
        Feature out;
        // A road's layer comes from the road rules later, so its "layer" member is not looked up
        // here.
        const bool road = f.isMember("highway");
        if (!road) out.layer = layers_.of(f["layer"].asString(), "layer");
        Path_spec& p = out.path;
        Part_spec part;
        if (f.isMember("point")) {
            p.kind = 3;
            part.points.push_back(frame_.at(f["point"]));
        } else {
            const bool area = f.isMember("area");
            const Json::Value& points = area ? f["area"] : f["line"];
            // Lines and areas need at least two points; a point feature has exactly one.
            if (!points.isArray() || points.size() < 2) refuse("a line or area needs points");
            part.kind = area ? 3 : 2;  // an outer ring, or an open line
            for (const Json::Value& pt : points) part.points.push_back(frame_.at(pt));
        }
        for (const Map_point& pt : part.points) out.box.widen(pt.x, pt.y);
        p.parts.push_back(std::move(part));
        out.names = names(f);
        // The names also go onto the path as entries, and the tag link follows them.
        for (const Name_spec& n : out.names) p.entries.push_back(n);
        if (f.isMember("tags")) {
            Hier_link_entry link;
            for (const Json::Value& t : f["tags"]) link.tags.push_back(tags_.of(t.asString(), "tag"));
            out.tags = link.tags;
            p.entries.push_back(link);
        }
        for (const Json::Value& h : f["houses"]) out.houses.push_back(h.asString());
        // rfind at position 0 is a prefix test, so only areas whose layer starts with "admin:" can
        // be parents.
        out.admin_area = f.isMember("area") && f["layer"].asString().rfind("admin:", 0) == 0;
        if (road) {
            if (!f.isMember("line")) refuse("a road needs a line");
            Osm_road r;
            r.highway = f["highway"].asString();
            r.points = out.path.parts[0].points;
            for (const char* key : road_rule_keys())
                if (f.isMember(key)) r.tags[key] = f[key].asString();
            uint32_t unparsed = 0;
            // Rules that yield no layer mean the highway kind is unknown.
            if (road_rules(r.highway, r.tags, unparsed).layer.empty()) refuse("unknown highway " + r.highway);
            // road holds the road's index in roads_, which road_network matches against each
            // piece's road.
            out.road = int(roads_.size());
            roads_.push_back(std::move(r));
        }
        return out;
    }

    // A road layer of the rules: the scene's own when it lists it, else
    // added as a road layer (type 2).
    uint32_t road_layer(const std::string& name) {
        auto it = layers_.by_name.find(name);
        if (it != layers_.by_name.end()) return it->second;
        uint32_t n = layers_.add(name);
        vocabulary_->layers.push_back({n, 2, name});
        return n;
    }

    // Roads are cut at their junctions as map data are (road_network.h): the
    // first piece keeps the feature (its names, tags, houses and object),
    // later pieces are further paths of the same object.
    void road_network() {
        if (roads_.empty()) return;
        network_ = build_road_network(roads_);
        // -1 until a feature is placed for the piece.
        piece_feature_.assign(network_.pieces.size(), -1);
        std::vector<Feature> out;
        // next only moves forward, so each road takes the run of pieces from next onward whose
        // road equals its index.
        size_t next = 0;
        for (Feature& f : features_) {
            if (f.road < 0) {
                out.push_back(std::move(f));
                continue;
            }
            // Index in the new list of the road's first piece, which later pieces point back to.
            const int owner = int(out.size());
            for (bool first = true; next < network_.pieces.size() && network_.pieces[next].road == size_t(f.road);
                 ++next, first = false) {
                const Road_piece& piece = network_.pieces[next];
                Feature p;
                if (first) {
                    // The first piece copies the whole feature, so it alone keeps the names, tags,
                    // houses and road index.
                    p = f;
                } else {
                    p.owner = owner;
                }
                p.layer = road_layer(piece.rules.layer);
                // Each piece's path is rebuilt from the piece's points with the road's name and
                // tag entries.
                p.path = road_path_spec(piece, f.path.entries);
                p.box = Map_rect::empty_box();
                for (const Map_point& pt : piece.points) p.box.widen(pt.x, pt.y);
                p.piece = int(next);
                // The routing graph finds a piece's path through this index once blocks are laid
                // out.
                piece_feature_[next] = int(out.size());
                out.push_back(std::move(p));
            }
        }
        features_ = std::move(out);
    }

    // Streets on a jittered square grid, numbered names in every language.
    void grid(const Json::Value& g) {
        // Only checks the layer: an unknown one is refused before any street is made.
        layers_.of(g["layer"].asString(), "layer");
        int streets = g.get("streets", 10).asInt();
        double spacing = g.get("spacing", 100).asDouble();
        double x0 = g["at"].isArray() ? g["at"][0].asDouble() : 0, y0 = g["at"].isArray() ? g["at"][1].asDouble() : 0;
        // The negated test also refuses a NaN spacing.
        if (streets < 1 || streets > 2000 || !(spacing > 0)) refuse("grid");
        std::mt19937 rng(g.get("seed", 1).asUInt());
        // rng() % 21 is 0..20, so each point is shifted by a whole number of metres from -10 to
        // 10.
        auto jitter = [&] { return double(rng() % 21) - 10.0; };  // metres
        Json::Value named_class = g.get("name-class", Json::Value());
        // Axis 0 makes rows that run east with north fixed per street; axis 1 makes columns. With
        // 3 streets and spacing 100, row 2 has points at east 0, 100, 200, each near north 100.
        for (int axis = 0; axis < 2; ++axis)
            for (int i = 0; i < streets; ++i) {
                Json::Value f(Json::objectValue);
                f["layer"] = g["layer"];
                Json::Value line(Json::arrayValue);
                for (int k = 0; k < streets; ++k) {
                    double along = spacing * k, across = spacing * i + jitter();
                    Json::Value pt(Json::arrayValue);
                    pt.append(x0 + (axis == 0 ? along : across));
                    pt.append(y0 + (axis == 0 ? across : along));
                    line.append(pt);
                }
                f["line"] = line;
                // Each street gets a name in every language the scene lists, "Row 3" or "Column 3"
                // for i = 2.
                for (const auto& [lang, number] : languages_.by_name)
                    f["names"][lang] = (axis == 0 ? "Row " : "Column ") + std::to_string(i + 1);
                if (!named_class.isNull()) f["name-class"] = named_class;
                // Grid streets go through feature() like listed ones, so the same seed gives the
                // same streets.
                features_.push_back(feature(f));
            }
    }

    // Every named feature is a hierarchy object. Paths keep only the links
    // the scene gives them (tagged features, with no object), which the
    // near searches are tested on.
    void link_hierarchy() {
        // Numbers follow feature order after road cutting; later road pieces have no names and get
        // none.
        int next = 0;
        for (Feature& f : features_)
            if (!f.names.empty()) f.hier_obj = next++;
    }

    static double area_of(const Map_rect& r) { return double(r.max_x - r.min_x) * double(r.max_y - r.min_y); }

    // Parent: the smallest administrative area, larger than the feature,
    // whose box holds the feature's first point. House numbers are items
    // on the feature's path.
    void add_hier_objs(Map_content& content) {
        for (size_t index = 0; index < features_.size(); ++index) {
            const Feature& f = features_[index];
            if (f.hier_obj < 0) continue;
            Hier_obj_spec obj;
            const Map_point& first = f.path.parts[0].points[0];
            obj.reference_point = first;
            obj.box = f.box;
            obj.names = f.names;
            obj.tags = f.tags;
            obj.paths.push_back(f.ref);
            for (const Feature& later : features_)
                if (later.owner == int(index)) obj.paths.push_back(later.ref);
            const Feature* parent = nullptr;
            for (const Feature& a : features_) {
                // Requiring a strictly larger box keeps a feature from being its own parent or
                // that of an equal-sized area.
                if (&a == &f || !a.admin_area || a.hier_obj < 0 || !(area_of(a.box) > area_of(f.box))) continue;
                if (first.x < a.box.min_x || first.x > a.box.max_x || first.y < a.box.min_y || first.y > a.box.max_y)
                    continue;
                // Among all the areas that qualify, the one with the smallest box wins.
                if (!parent || area_of(a.box) < area_of(parent->box)) parent = &a;
            }
            if (parent) obj.parents.push_back({parent->hier_obj, 0});
            for (const std::string& h : f.houses) {
                Item_spec item;
                item.name = h;
                item.paths.push_back(f.ref);
                obj.items.push_back(item);
            }
            content.hier_objs.push_back(std::move(obj));
        }
    }

    // One block per square of the block size, holding the features whose
    // first point lies in it; the block's rectangle is the box of its
    // features.
    void lay_out_blocks(Map_content& content) {
        // block-size is in metres and converted to map units.
        double size = db_.get("block-size", 500).asDouble() * frame_.units_per_metre;
        // The negated test also refuses NaN and sizes under one unit.
        if (!(size >= 1)) refuse("block-size");
        std::map<std::pair<int64_t, int64_t>, std::map<uint32_t, std::vector<Feature*>>> squares;
        for (Feature& f : features_) {
            const Map_point& p = f.path.parts[0].points[0];
            // Floor division picks the square: with 500 units per block, a first point at (1200,
            // -10) falls in square (2, -1).
            squares[{int64_t(std::floor(p.x / size)), int64_t(std::floor(p.y / size))}][f.layer].push_back(&f);
        }
        // std::map order gives blocks sorted by square and lists within a block sorted by layer
        // number.
        for (auto& [square, layers] : squares) {
            Block_spec block;
            Map_rect rect = Map_rect::empty_box();
            for (auto& [layer, features] : layers) {
                Layer_list_spec list{layer, {}};
                for (Feature* f : features) {
                    rect.widen(f->box);
                    // The ref is the index the feature's path will have once the block and list
                    // are pushed.
                    f->ref = {uint32_t(content.blocks.size()), uint32_t(block.lists.size()), uint32_t(list.paths.size())};
                    list.paths.push_back(f->path);
                }
                block.lists.push_back(std::move(list));
            }
            block.rect = rect;
            content.blocks.push_back(std::move(block));
        }
    }

    const Json::Value& db_;
    const Frame& frame_;
    Numbers languages_, layers_, classes_, tags_;
    std::vector<Feature> features_;
    Vocabulary* vocabulary_ = nullptr;
    Extract_list<Osm_road> roads_;
    Road_network network_;
    std::vector<int> piece_feature_;  // feature of each road piece
};

}  // namespace

std::vector<Database_spec> read_scene(const std::string& json_text) {
    Json::Value scene = parse(json_text);
    Frame frame(scene);
    std::vector<Database_spec> out;
    for (const Json::Value& db : scene["databases"]) out.push_back(Database_reader(db, frame).read());
    // A scene with no databases member, or an empty one, is refused.
    if (out.empty()) refuse("no databases");
    return out;
}

// Parses the whole scene again and builds a Frame only to read its scale.
double scene_units_per_metre(const std::string& json_text) { return Frame(parse(json_text)).units_per_metre; }

}  // namespace mapbuild
