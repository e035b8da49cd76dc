#pragma once
// The low-level folder listing behind CDirIterator. Entries come in byte-wise
// order of their names (the order of the Linux listing is arbitrary, and
// callers that take "the first file with extension X" need a stable one);
// "." and ".." are never listed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zozodi/base/CPath.h"

namespace zozodi {

enum FindKind : uint32_t {
    find_kind_file = 1,
    find_kind_folder = 2,
    find_kind_read_only = 8,
    find_kind_hidden = 16,  // names starting with '.'
};

struct FindState {
    CPath folder;
    int flag = 0;
    bool first = true;
    std::vector<std::string> names;  // native names, sorted
    size_t next = 0;
    std::string nativeFolder;

    // The current entry, valid after a successful find_next.
    CString name;
    CPath path;  // folder + '\' + name
    uint32_t kind = 0;
    uint64_t size = 0;
    // Last write (UTC) as second, minute, hour, day, month (1-12),
    // year - 1900, 0, 0, 0.
    int time[9] = {};
};

// Never null; an unreadable folder gives a search that ends at once.
FindState* find_open(const CString& folder, int flag);
bool find_next(FindState* state);
void find_close(FindState* state);

}  // namespace zozodi
