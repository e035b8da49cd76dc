// Arbitrary bytes read as a transaction log: every entry reported must lie
// inside the file, and a pass must end without reading outside a buffer or
// allocating more than the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "navcore/store2/txn_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // fmemopen wants a writable buffer even for reading.
    void* copy = std::malloc(size);
    std::memcpy(copy, data, size);
    std::FILE* file = fmemopen(copy, size, "rb");
    if (!file) {
        std::free(copy);
        return 0;
    }
    // The pass starts where the file stands: start at a few offsets.
    for (long start : {0L, long(data[0] % 16)}) {
        std::fseek(file, start, SEEK_SET);
        uint64_t last_end = 0;
        navcore::read_txn_log(file, [&](const navcore::Txn_log_entry& e) {
            uint64_t end = e.page_data_position + e.page_data_length;
            if (end > size || e.db_path.size() > size || end < last_end) std::abort();
            last_end = end;
        });
    }
    std::fclose(file);
    std::free(copy);
    return 0;
}
