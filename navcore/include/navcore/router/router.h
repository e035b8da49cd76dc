#pragma once
// The routing front that the engine host makes at start-up and publishes in
// the environment. For now it answers which layers routing and map matching
// use: the road layers of the open dataset.
#include <vector>

#include "navcore/store2/obj_id.h"

namespace navcore {

class Router {
public:
    explicit Router(int options);
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    int options() const { return options_; }

    // Dataset-wide ids of the road layers (layer type 2) of the calling
    // thread's dataset, in ascending order; empty without a dataset.
    std::vector<obj_id> get_valid_layers() const;

private:
    int options_;
};

}  // namespace navcore
