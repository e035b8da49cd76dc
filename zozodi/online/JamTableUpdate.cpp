/*
 * Turns a jam file into a new engine jam table and publishes it through the holder. apply_jams
 * holds the state lock for its whole run. It checks the header and the CRC of the bytes after the
 * header, and records the header and time. For an incremental file it starts the new table from
 * the current table's entries. It then writes every whole record into the table and swaps the
 * table into the holder. applyJamReply only unpacks the reply before handing it to apply_jams.
 */
#include "zozodi/online/JamTableUpdate.h"

#include <zlib.h>

#include <new>
#include <vector>

#include "navcore/shared_ptr.h"
#include "navcore/store2/jam_table.h"
#include "platform/log.h"
#include "zozodi/online/JamFileDecoders.h"

namespace zozodi {

namespace {

// Little-endian: bytes 01 02 00 00 give 0x0201 = 513.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// State and level of a direction record by category; above 4 they stay.
void applyCategory(uint8_t* record, uint32_t category) {
    static const uint8_t kState[5] = {1, 4, 4, 4, 0};
    static const uint8_t kLevel[5] = {1, 2, 3, 4, 0};
    // Only categories 0 to 4 index the tables; a higher one leaves bytes 0 and 3 of the record as
    // they were.
    if (category > 4) return;
    record[0] = kState[category];
    record[3] = kLevel[category];
}

void fill(navcore::Jam_table& table, const JamFileHeader& header, const uint8_t* data, size_t size) {
    // The version decides both the record size and whether keys are stored as differences.
    const bool delta = header.version >= kJamDeltaVersion;
    const size_t recordBytes = delta ? kJamRecordBytesV6 : kJamRecordBytesV5;
    uint64_t previous = 0;
    // A trailing fragment shorter than a record is left unread.
    for (size_t at = kJamHeaderBytes; at + recordBytes <= size; at += recordBytes) {
        const uint8_t* r = data + at;
        uint64_t key = jamEdgeKey(le32(r), le32(r + 4));
        // In a delta file each key is stored as its difference from the previous record's key,
        // starting from 0. Stored keys 10, 5 and 3 therefore become 10, 15 and 18.
        if (delta) {
            key += previous;  // 64-bit: the low word carries into the high one
            previous = key;
        }
        // A record writes only its own direction's slot in the value, so the other direction's
        // bytes stay as they were.
        navcore::Jam_table::Value& value = table.entry(key);
        bool direction1;
        uint32_t category;
        uint8_t weight;
        if (delta) {
            // In version 6, byte 8 holds the direction in its low bit and the category, and the
            // weight is always 255.
            direction1 = (r[8] & 1) != 0;
            category = jamV6Category(r[8]);
            weight = 255;
        } else {
            direction1 = r[8] == 1;
            category = r[11];
            // A percentage is scaled to 0 to 255 with integer division: 50 gives 12750 / 100 =
            // 127. Any value above 100 gives 255.
            weight = r[10] <= 100 ? static_cast<uint8_t>(r[10] * 255 / 100) : 255;
        }
        uint8_t* record =
            value.data() + (direction1 ? navcore::Jam_table::forward_record : navcore::Jam_table::backward_record);
        record[1] = r[9];
        record[2] = weight;
        applyCategory(record, category);
    }
}

}  // namespace

// The copy is taken under the lock, so header, time and status come from one consistent moment.
JamUpdateState::Snapshot JamUpdateState::snapshot() const {
    std::lock_guard lock(m_Lock);
    return m_State;
}

void JamUpdateState::setStatus(int status) {
    std::lock_guard lock(m_Lock);
    m_State.status = status;
}

void JamUpdateState::clearLastUpdate() {
    std::lock_guard lock(m_Lock);
    m_State.lastUpdate = 0;
}

void JamUpdateState::clearLastHeader() {
    std::lock_guard lock(m_Lock);
    m_State.lastHeader = JamFileHeader();
}

// Every return goes through finish, so the status always matches the returned code. The lock spans
// the read of the current table and the publication of the new one.
int apply_jams(JamUpdateState& state, navcore::Jam_table_ref& holder, const uint8_t* data, size_t size) {
    std::lock_guard lock(state.m_Lock);
    auto finish = [&](int status) {
        state.m_State.status = status;
        return status;
    };
    if (size == 0) return finish(kJamUndefinedError);
    JamFileHeader header;
    if (!readJamHeader(data, size, header)) return finish(kJamWrongFormat);
    // The header is kept even when the CRC check below fails.
    state.m_State.lastHeader = header;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), data + kJamHeaderBytes, static_cast<uInt>(size - kJamHeaderBytes)));
    // Files signed as having no CRC skip the comparison.
    if (header.sign != kJamSignWithoutCrc && crc != header.crc32) return finish(kJamWrongFormat);
    // The time is set before the table is built, so it stays even when memory runs out below.
    state.m_State.lastUpdate = header.time;

    try {
        navcore::Shared_ptr<navcore::Jam_table> table(new navcore::Jam_table);
        // Only a version-6 file with full == 0 starts from the current entries; any other file
        // starts from an empty table.
        if (header.version >= kJamDeltaVersion && header.full == 0) {
            const navcore::Shared_ptr<navcore::Jam_table> current = holder.get();
            if (current) table->copy_entries(*current);
        }
        fill(*table, header, data, size);
        holder.set(std::move(table));
    } catch (const std::bad_alloc&) {
        platform::log_printf("apply_jams: out of memory; the current table stays");
        return finish(kJamUndefinedError);
    }
    return finish(kJamApplied);
}

int applyJamReply(JamUpdateState& state, navcore::Jam_table_ref& holder, std::string_view reply) {
    std::vector<uint8_t> file;
    // LZMA is tried first and gzip only when LZMA fails.
    if (!unpackLzma(reply, file) && !unpackGzip(reply, file)) {
        state.setStatus(kJamUndefinedError);
        return kJamUndefinedError;
    }
    return apply_jams(state, holder, file.data(), file.size());
}

}  // namespace zozodi
