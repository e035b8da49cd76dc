#pragma once
// Turns a database's own ids of languages, name classes, tags and layers
// into the dataset-wide ids, as map objects are read. The dataset provides
// the real translation; until a database is registered with one, readers
// keep the database's ids (Identity_obj_id_translator).
#include "navcore/store2/obj_id.h"

namespace navcore {

class Obj_id_translator {
public:
    virtual ~Obj_id_translator() = default;
    // invalid_obj_id stays invalid_obj_id; an id the dataset does not know
    // gives invalid_obj_id.
    virtual obj_id to_global(obj_id database_id) const = 0;
};

class Identity_obj_id_translator final : public Obj_id_translator {
public:
    obj_id to_global(obj_id database_id) const override { return database_id; }
    static const Identity_obj_id_translator& instance() {
        static const Identity_obj_id_translator translator;
        return translator;
    }
};

}  // namespace navcore
