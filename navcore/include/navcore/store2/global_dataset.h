#pragma once
// Global_dataset: the open map databases as one dataset. It owns the
// dataset's tables (dataset_tables.h) and answers the lookups, id
// translations, layer and tag queries and name formatting that the
// renderer, router, searches and commands run on them.
//
// The tables are published as immutable snapshots: registration copies the
// current tables, changes the copy and publishes it, while readers on other
// threads go on with the snapshot they took (snapshot.h: taking one copies
// a pointer under a leaf guard). No lock is held while tables are read, so
// registration, which runs under "db_open_close" and takes
// "Sp_index::mutex", cannot deadlock with a query that holds
// "Sp_index::mutex" and reads the tables.
//
// There is one dataset per engine; the engine host makes it and publishes
// it in the engine environment (Env::dataset) together with its pager.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "navcore/engine_string.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/snapshot.h"

namespace navcore {

class Store2_pager;
class Db_indexes;
class Sp_index;
class Map_objects;
class Hier_name_cache;
struct Map_name;
struct Block_path_hier_link;

using Layer_predicate = std::function<bool(std::string_view name, const Layer_record& record)>;

// Layer name tests (ASCII case ignored).
// "admin:country" or "admin:region", whole names.
bool country_or_region_layer_p(std::string_view name);
// "admin:*".
bool admin_layer_p(std::string_view name);
// "admin:*" but neither "admin:region border*" nor "admin:country border*".
bool admin_area_layer_p(std::string_view name);

// How names are composed: full or short status words, or the bare name.
enum Name_type : int { name_full = 0, name_brief = 1, name_bare = 2 };

using Db_index_map = std::map<uint32_t, Shared_ptr<Db_indexes>>;

class Global_dataset final : public Obj_id_translator {
public:
    explicit Global_dataset(Shared_ptr<Store2_pager> pager);
    ~Global_dataset() override;
    Global_dataset(const Global_dataset&) = delete;
    Global_dataset& operator=(const Global_dataset&) = delete;

    Store2_pager& pager() const { return *pager_; }
    // The context of spatial queries; hold its mutex for a whole query.
    Sp_index& sp_index() const { return *sp_index_; }
    // The path and hierarchy-object caches (ids translated by this
    // dataset), and the names that name searches make up. Safe from any
    // thread.
    Map_objects& objects() const { return *objects_; }
    Hier_name_cache& hier_names() const { return *hier_names_; }

    // Registers a database the pager has just opened: opens its search
    // trees, reads its packed metadata into the tables (entries read before
    // the data ends stay), rebuilds the tag keyword index and marks the
    // spatial context stale. Returns the slot. Pager errors propagate and
    // leave the tables as they were.
    uint32_t register_db(uint32_t db_slot);
    // Before the pager closes a database: drops the database's search-tree
    // record (and its pinned page) and its cached paths and hierarchy
    // objects, and marks the spatial context stale. The tables keep what
    // the database brought; names of live searches stay with their search.
    uint32_t unregister_db(uint32_t db_slot);

    // The database's search trees, opened on the first request (0: the
    // calling thread's current database). Safe from any thread.
    Shared_ptr<Db_indexes> db_indexes(uint32_t db_slot);

    // The tables as of the last change. The snapshot never changes; keep it
    // for a run of lookups that must agree with each other.
    std::shared_ptr<const Dataset_tables> tables() const { return tables_.load(); }

    // Changes the tables: `edit` gets a copy of the current tables, which
    // is published when it returns (nothing is published when it throws).
    // Writers are serialised by "db_open_close".
    void edit_tables(const std::function<void(Dataset_tables&)>& edit);

    // Obj_id_translator: ids of any of the four kinds, as readers decode
    // records.
    obj_id to_global(obj_id id) const override { return tables()->to_global(id); }

    // The extent of an open database from the root of its R-tree, in
    // radians: west, south, east, north; all 0 for a database without
    // objects. Fails with E_assertion_failed for a root that is no tree node.
    std::array<double, 4> get_db_bbox(uint32_t db_slot) const;

    // Lookups by name (letter case ignored); 0 when absent.
    obj_id find_id_by_name(std::string_view language) const;
    obj_id find_nameclass_by_name(std::string_view name) const;
    obj_id find_tag_by_name(std::string_view name) const;
    obj_id find_layer_by_name(std::string_view name) const;

    // Layer or tag id of either scope -> dataset-wide id; 0 when unknown.
    obj_id to_global_id(obj_id id) const { return to_global(id); }
    // A dataset-wide layer id -> that layer's id in database `db` (0: the
    // calling thread's current database); 0 when the database lacks it.
    // Ids that carry a slot are returned as they are.
    obj_id to_db_id(obj_id layer, uint32_t db) const;

    // Names of layers and tags of either scope; an id that is not a known
    // layer (tag) fails "valid_obj_p(obj_id)".
    String layer_name(obj_id layer) const;
    String tag_name(obj_id tag) const;

    std::set<obj_id> all_tag_ids() const { return tables()->all_tag_ids(); }
    // Tags (that lie on some layer) whose display name starts with
    // `prefix`: their dataset-wide ids and their ids in every open database.
    // `next_chars`, when given, gains the code point after the prefix of
    // each longer name.
    std::unordered_set<obj_id, Obj_id_hash> find_tags_by_prefix(std::string_view prefix,
                                                                std::set<uint32_t>* next_chars = nullptr) const;

    // The dataset-wide ids of the layers the predicate accepts.
    std::set<obj_id> find_layers(const Layer_predicate& predicate) const;
    // Layers and tags -> layers: a tag brings its layers; layer ids stay as
    // they are; other ids, and tags the dataset does not know, are dropped.
    std::set<obj_id> allowed_layers(const std::set<obj_id>& layers_and_tags) const;

    // A tag's display name in a language (its default display name when it
    // has none for it); empty for an unknown tag.
    String tag_display_name(obj_id tag, obj_id language) const;

    // The display form of a name: status words of its name class, or the
    // tag's display name in brackets, or the bare text. `out` is replaced.
    void format_name(const Map_name& name, int type, String& out, obj_id tag = invalid_obj_id) const;
    void format_name(const Block_path_hier_link& name, int type, String& out, obj_id tag = invalid_obj_id) const;
    String formatted_name(const Map_name& name, int type, obj_id tag = invalid_obj_id) const;

    // The record of kind `kind` to display: the first in `wanted`, else the
    // last in `fallback`, else the last of any language; null when the
    // object has no record of that kind. Languages compare as whole ids.
    static const Map_name* find_name(const std::vector<Map_name>& names, uint32_t kind, obj_id wanted,
                                     obj_id fallback);

    // Rebuilds the hierarchy-tag keyword index from all tag records.
    void update_hier_tag_keyword_index();

private:
    void read_packed_metadata(Dataset_tables& tables, uint32_t db_slot);
    void reset_sp_index();

    Shared_ptr<Store2_pager> pager_;
    Shared_ptr<Sp_index> sp_index_;
    std::unique_ptr<Hier_name_cache> hier_names_;
    Snapshot<Dataset_tables> tables_;
    // Replaced as a whole when a database's record is added, like the
    // tables, so that queries read it without a lock.
    Snapshot<Db_index_map> db_indexes_;
    std::unique_ptr<Map_objects> objects_;
};

// Name formatting over one snapshot (what Global_dataset::format_name does
// with the current one).
// `text` may be null, and may be `out`'s own text.
void format_name(const Dataset_tables& tables, const char* text, obj_id language, obj_id name_class, int type,
                 String& out, obj_id tag);

// The environment's dataset display language ("ru_RU") and the tag's name
// in it; tag_display_name_less orders tags by those names, letter case
// ignored.
String tag_display_name(obj_id tag);
bool tag_display_name_less(obj_id a, obj_id b);

// Whether the environment has a pager with an open database.
bool map_is_open();

}  // namespace navcore
