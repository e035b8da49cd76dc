#pragma once
// Transaction log files: one per transaction, "<txn>.txnlog", a sequence of
// entries each starting at a file position that is a multiple of 8:
//
//   0   16  not interpreted
//   16  8   txn (int64)
//   24  16  database id
//   40  4   db_page_count
//   44  4   byte length of the database path
//   48  4   not interpreted
//   52  4   page_index
//   56  4   page_data_length
//   60  12  not interpreted
//   72  ..  the database path (no terminator), then, when page_data_length
//           is not 0, padding to a multiple of 8 and the page data
//
// Positions are file positions, so padding depends on where an entry
// starts. The engine only reads logs (during a rollback) and only reports
// their entries; nothing in it writes one. Logs are outside input: every
// length is checked against the file before anything is read or kept.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "navcore/store2/db_format.h"

namespace navcore {

enum Txn_log_op : int { verify_txn_log = 0, apply_txn_log = 1 };

struct Txn_log_format {
    static constexpr uint32_t alignment = 8;
    static constexpr uint32_t entry_header_size = 72;
    static constexpr uint32_t txn_offset = 16;
    static constexpr uint32_t db_id_offset = 24;
    static constexpr uint32_t db_page_count_offset = 40;
    static constexpr uint32_t db_path_length_offset = 44;
    static constexpr uint32_t page_index_offset = 52;
    static constexpr uint32_t page_data_length_offset = 56;
};

struct Txn_log_entry {
    int64_t txn = 0;
    Db_id db_id;
    uint32_t db_page_count = 0;
    std::string db_path;
    uint32_t page_index = 0;
    uint32_t page_data_length = 0;
    // File position of the page data (meaningful when its length is not 0).
    uint64_t page_data_position = 0;
};

// "<txn>.txnlog" joined to `folder` with a backslash (a device path).
std::string txn_log_path(const std::string& folder, int64_t txn);

// One pass over an open log from its current position: every whole entry
// goes to `on_entry`, in file order. An entry that runs past the end of the
// file ends the pass, since the file was cut inside it and whatever follows
// is its own bytes. The page data is not read into memory. Always true.
bool read_txn_log(std::FILE* file, const std::function<void(const Txn_log_entry&)>& on_entry);

}  // namespace navcore
