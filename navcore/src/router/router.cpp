#include "navcore/router/router.h"

#include "navcore/env.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"

namespace navcore {

Router::Router(int options) : options_(options) {}

std::vector<obj_id> Router::get_valid_layers() const {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset) return {};
    std::set<obj_id> layers =
        dataset->find_layers([](std::string_view, const Layer_record& record) { return record.type == 2; });
    return {layers.begin(), layers.end()};
}

}  // namespace navcore
