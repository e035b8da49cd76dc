/*
 * Reads transaction log files entry by entry: each entry starts at an aligned offset with a fixed
 * header, then the database path, then the page data aligned after it. Every length is checked
 * against the file size before anything is allocated, and reading stops quietly at the first entry
 * that does not fit or cannot be read. The callback receives each decoded entry together with the
 * file position of its page data, and that data is not read here. Positions beyond what the signed
 * file offset type can hold are refused.
 */
#include "navcore/store2/txn_log.h"

#include <cinttypes>
#include <cstring>
#include <sys/types.h>

namespace navcore {
namespace {

// Rounds up to the next multiple of the format's alignment; for 8, 13 gives 16 and 16 stays 16.
uint64_t align8(uint64_t position) {
    return (position + Txn_log_format::alignment - 1) & ~uint64_t(Txn_log_format::alignment - 1);
}

// Refuses positions that the signed file offset type cannot hold.
bool seek_to(std::FILE* file, uint64_t position) {
    return position <= uint64_t(INT64_MAX) && fseeko(file, off_t(position), SEEK_SET) == 0;
}

// The low 32-bit half comes first.
uint64_t load_u64le(const uint8_t* p) { return uint64_t(load_u32le(p)) | uint64_t(load_u32le(p + 4)) << 32; }

}  // namespace

// Example: folder "logs" and transaction 42 give "logs\42.txnlog".
std::string txn_log_path(const std::string& folder, int64_t txn) {
    char name[32];
    std::snprintf(name, sizeof name, "%" PRId64 ".txnlog", txn);
    return folder + "\\" + name;
}

// Reads from the stream's current position to its end. It returns true in every case, even when
// the size cannot be found or an entry is cut short.
bool read_txn_log(std::FILE* file, const std::function<void(const Txn_log_entry&)>& on_entry) {
    off_t start = ftello(file);
    if (start < 0 || fseeko(file, 0, SEEK_END) != 0) return true;
    off_t end_of_file = ftello(file);
    if (end_of_file < 0 || !seek_to(file, uint64_t(start))) return true;
    const uint64_t size = uint64_t(end_of_file);

    uint64_t position = uint64_t(start);
    while (position < size && !std::feof(file)) {
        uint64_t at = align8(position);
        if (at + Txn_log_format::entry_header_size > size || !seek_to(file, at)) break;
        uint8_t header[Txn_log_format::entry_header_size];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) break;

        Txn_log_entry entry;
        entry.txn = int64_t(load_u64le(header + Txn_log_format::txn_offset));
        std::memcpy(entry.db_id.bytes.data(), header + Txn_log_format::db_id_offset, entry.db_id.bytes.size());
        entry.db_page_count = load_u32le(header + Txn_log_format::db_page_count_offset);
        uint32_t path_length = load_u32le(header + Txn_log_format::db_path_length_offset);
        entry.page_index = load_u32le(header + Txn_log_format::page_index_offset);
        entry.page_data_length = load_u32le(header + Txn_log_format::page_data_length_offset);

        // Lengths come from the file: the whole entry must lie inside it
        // before anything is allocated for it.
        uint64_t path_at = align8(at + Txn_log_format::entry_header_size);
        uint64_t path_end = path_at + path_length;
        // Page data is aligned only when there is some; otherwise the entry ends right after the
        // path.
        uint64_t data_at = entry.page_data_length != 0 ? align8(path_end) : path_end;
        uint64_t entry_end = data_at + entry.page_data_length;
        if (entry_end > size) break;

        entry.db_path.resize(path_length);
        if (path_length != 0 &&
            (!seek_to(file, path_at) || std::fread(entry.db_path.data(), 1, path_length, file) != path_length))
            break;
        // Only the position is passed on; the callback reads the page data itself if it needs it.
        entry.page_data_position = data_at;
        on_entry(entry);
        position = entry_end;
    }
    return true;
}

}  // namespace navcore
