#pragma once
// Writes transaction logs as the engine reads them
// (navcore/store2/txn_log.h). The system itself never writes one; tests and
// the fuzz seeds need them. Fields the reader does not interpret are zero.
#include <cstdint>
#include <string>
#include <vector>

#include "navcore/store2/db_format.h"

namespace mapbuild {

struct Txn_log_record {
    int64_t txn = 0;
    navcore::Db_id db_id;
    uint32_t db_page_count = 0;
    std::string db_path;
    uint32_t page_index = 0;
    std::string page_data;  // its size is the entry's page_data_length
};

// The whole file: entries one after another, each at a multiple of 8.
std::string write_txn_log(const std::vector<Txn_log_record>& records);

}  // namespace mapbuild
