#include "mapbuild/complete_db.h"

#include "mapbuild/gist_tree_builder.h"
#include "mapbuild/path_index.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/store_pager.h"

namespace mapbuild {

Built_database build_database(const Database_spec& spec) {
    Built_database db{make_metadata_db(spec.metadata_json, spec.page_size), {}, {}};
    db.written = write_map(db.image, spec.content, spec.options);
    build_path_index(db.image, db.written);
    db.keywords = build_keyword_index(db.image, spec.content, db.written, spec.vocabulary, spec.keywords);
    build_btree(db.image, navcore::Store2_pager::default_source_id_map_btree_root_page_index, navcore::bt_int64_ext,
                {});
    write_packed_metadata(db.image, encode_packed_metadata(spec.vocabulary));
    return db;
}

}  // namespace mapbuild
