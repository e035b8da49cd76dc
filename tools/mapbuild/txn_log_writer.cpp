/*
 * Turns each record into a fixed-size header, then its database path, then its page bytes if it
 * has any. Before every part the string is padded with zero bytes up to the next multiple of
 * Format::alignment. The header offsets and sizes come from navcore's Txn_log_format.
 */
#include "mapbuild/txn_log_writer.h"

#include <cstring>

#include "navcore/store2/txn_log.h"

namespace mapbuild {
namespace {

using Format = navcore::Txn_log_format;

// Rounds up to the alignment: with 8 and 13 bytes written, (13 + 7) / 8 * 8 = 16, so three zero
// bytes are added; an aligned size stays as it is.
void pad(std::string& out) { out.resize((out.size() + Format::alignment - 1) / Format::alignment * Format::alignment, '\0'); }

}  // namespace

std::string write_txn_log(const std::vector<Txn_log_record>& records) {
    std::string out;
    for (const Txn_log_record& r : records) {
        pad(out);
        uint8_t header[Format::entry_header_size] = {};
        // The 64-bit transaction number goes in as two little-endian 32-bit halves, low half
        // first.
        navcore::store_u32le(header + Format::txn_offset, uint32_t(uint64_t(r.txn)));
        navcore::store_u32le(header + Format::txn_offset + 4, uint32_t(uint64_t(r.txn) >> 32));
        std::memcpy(header + Format::db_id_offset, r.db_id.bytes.data(), r.db_id.bytes.size());
        navcore::store_u32le(header + Format::db_page_count_offset, r.db_page_count);
        navcore::store_u32le(header + Format::db_path_length_offset, uint32_t(r.db_path.size()));
        navcore::store_u32le(header + Format::page_index_offset, r.page_index);
        navcore::store_u32le(header + Format::page_data_length_offset, uint32_t(r.page_data.size()));
        out.append(reinterpret_cast<const char*>(header), sizeof header);
        pad(out);
        out += r.db_path;
        if (!r.page_data.empty()) {
            pad(out);
            out += r.page_data;
        }
    }
    return out;
}

}  // namespace mapbuild
