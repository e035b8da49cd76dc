#pragma once
// The lock over the links of every track list. The recorder changes links
// holding it; readers on any thread take it for the moment of a copy. It is
// never held while anything else is called.
#include <mutex>

namespace zozodi {

std::mutex& track_list_lock();

}  // namespace zozodi
