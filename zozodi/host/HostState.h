#pragma once
// What screens and commands read of the engine host without holding it:
// whether it has a map open and the product properties it published.
namespace navcore {
class Product_props;
}

namespace zozodi {

// True while the host has a map bound (its map-opened flag).
bool host_map_opened();
// The product properties of the calling thread's engine environment (the
// host's record once it exists); null before any were published.
navcore::Product_props* host_product_props();

}  // namespace zozodi
