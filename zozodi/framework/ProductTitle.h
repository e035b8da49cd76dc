#pragma once
// The product name with its major version: the folder of the product's own
// point markers, and the map icon set chosen until the user picks another.
#include "zozodi/base/CString.h"

namespace zozodi {

CString default_product_title();

// Tells the engine's point-marker lookup the product title and the map
// icon set of the main settings. Called once at start.
void install_marker_folder_source();

}  // namespace zozodi
