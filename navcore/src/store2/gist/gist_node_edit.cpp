/*
 * Edits a node page in place, keeping the slot directory, the record end and the free byte count
 * in step. New records are appended at the record end, each rounded up to 4 bytes; removing or
 * shrinking a record leaves a hole that only compact reclaims, by rewriting every record from a
 * scratch copy. The free count is charged per record by record_cost, while live_bytes and
 * space_for_records bound the bytes records really occupy, so an insert or growth must pass both.
 * remove_node_entries shows the order of use: editable_node checks the page, entry_slots maps
 * entry indexes to slots, then the slots are removed.
 */
#include "navcore/store2/gist/gist_node_edit.h"

#include <algorithm>
#include <cstring>

namespace navcore {

using Format = Gist_node_format;

// The length is the second 16-bit half of the slot.
std::uint32_t Gist_node_edit::record_length(int slot) const { return load_u16(Format::slot_offset(slot) + 2); }

// Only slots with a record count, each rounded up: lengths 5 and 8 give 8 + 8 = 16. Holes are not
// counted.
std::uint32_t Gist_node_edit::live_bytes() const {
    std::uint32_t total = 0;
    for (int s = 0, n = slot_count(); s < n; ++s)
        if (record_offset(s) >= 0) total += round4(record_length(s));
    return total;
}

// Sorted by offset, each record must end by the start of the next: spans [0,8) and [6,10) fail.
// Zero-length records occupy nothing and are skipped.
bool Gist_node_edit::records_disjoint() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // offset, end
    for (int s = 0, n = slot_count(); s < n; ++s)
        if (record_offset(s) >= 0 && record_length(s) > 0)
            spans.push_back({std::uint32_t(record_offset(s)), std::uint32_t(record_offset(s)) + record_length(s)});
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return false;
    return true;
}

// The record end must fit under the directory and every rounded record must end by it, so bytes
// appended at the end overwrite nothing.
bool Gist_node_edit::records_below_end() const {
    const std::uint32_t end = record_end();
    if (end > space_for_records(slot_count())) return false;
    for (int s = 0, n = slot_count(); s < n; ++s)
        if (record_offset(s) >= 0 && std::uint32_t(record_offset(s)) + round4(record_length(s)) > end) return false;
    return true;
}

// Position counts from 1, after the header; position equal to the slot count appends after the
// last slot.
Gist_rc Gist_node_edit::insert_records(int position, const std::vector<std::uint8_t>* records, int count) {
    const int slots = slot_count();
    if (position < 1 || position > slots || count < 0) return RC_BAD_ENTRY;
    std::uint32_t needed = 0, record_bytes = 0;
    for (int i = 0; i < count; ++i) {
        // Record lengths are stored in 16 bits.
        if (records[i].size() > 0xFFFF) return RC_NODE_FULL;
        needed += record_cost(std::uint32_t(records[i].size()));
        record_bytes += round4(std::uint32_t(records[i].size()));
    }
    // An insert needs enough free count, no more than the slot maximum, and live records plus the
    // new ones inside the area left by a directory that has grown by count slots.
    if (free_bytes() < 0 || std::uint32_t(free_bytes()) < needed || slots + count > Format::max_slots ||
        live_bytes() + record_bytes > space_for_records(slots + count))
        return RC_NODE_FULL;
    // The free count is charged before any compaction, which does not change it.
    store_u16(Format::free_bytes_offset, std::uint32_t(free_bytes() - int(needed)));

    // New records go at the record end, so it must lie past every record.
    if (!records_below_end() || space_for_records(slots) - record_end() < needed) compact();
    // Slots position..slots-1 move `count` places down the page.
    std::memmove(page_ + Format::slot_offset(slots - 1 + count), page_ + Format::slot_offset(slots - 1),
                 4 * std::size_t(slots - position));
    // Read only now, since compaction moves the record end.
    std::uint32_t end = record_end();
    for (int i = 0; i < count; ++i) {
        const std::vector<std::uint8_t>& r = records[i];
        // An empty record gets a slot and offset without any bytes copied.
        if (!r.empty()) std::memcpy(page_ + Format::record_area + end, r.data(), r.size());
        std::uint32_t at = Format::slot_offset(position + i);
        store_u16(at, end);
        store_u16(at + 2, std::uint32_t(r.size()));
        // Each next record starts 4-aligned: a 5-byte record at end 40 puts the next at 48.
        end += round4(std::uint32_t(r.size()));
    }
    store_u16(Format::record_end_offset, end);
    store_u16(Format::slot_count_offset, std::uint32_t(slots + count));
    return RCOK;
}

// Removing from the highest slot down keeps the lower slot numbers still to be removed valid. The
// record bytes stay behind as holes until compaction.
void Gist_node_edit::remove_slots(const std::vector<int>& ascending_slots) {
    for (auto it = ascending_slots.rbegin(); it != ascending_slots.rend(); ++it) {
        const int slot = *it, slots = slot_count();
        // The removed record's cost returns to the free count.
        store_u16(Format::free_bytes_offset, std::uint32_t(free_bytes() + int(record_cost(record_length(slot)))));
        // Slots above it close the gap; the last one goes.
        std::memmove(page_ + Format::slot_offset(slots - 2), page_ + Format::slot_offset(slots - 1),
                     4 * std::size_t(slots - 1 - slot));
        // The vacated directory slot is zeroed.
        std::memset(page_ + Format::slot_offset(slots - 1), 0, 4);
        store_u16(Format::slot_count_offset, std::uint32_t(slots - 1));
    }
}

Gist_rc Gist_node_edit::replace_record(int slot, const std::vector<std::uint8_t>& record) {
    // Slot 0 is the header and cannot be replaced this way, nor can a slot with no record.
    if (slot < 1 || slot >= slot_count() || record_offset(slot) < 0) return RC_BAD_ENTRY;
    if (record.size() > 0xFFFF) return RC_NODE_FULL;
    const std::uint32_t old_size = round4(record_length(slot)), new_size = round4(std::uint32_t(record.size()));
    std::uint32_t at;
    // A record that does not grow keeps its place: old length 10 (12 rounded) and new length 6 (8
    // rounded) give 4 bytes back to the free count, and the tail becomes a hole.
    if (new_size <= old_size) {
        store_u16(Format::free_bytes_offset, std::uint32_t(free_bytes() + int(old_size - new_size)));
        at = std::uint32_t(record_offset(slot));
    } else {
        const std::uint32_t growth = new_size - old_size;
        const int slots = slot_count();
        if (free_bytes() < 0 || std::uint32_t(free_bytes()) < growth ||
            live_bytes() + growth > space_for_records(slots))
            return RC_NODE_FULL;
        store_u16(Format::free_bytes_offset, std::uint32_t(free_bytes() - int(growth)));
        // Growth is appended at the record end when it fits; otherwise compaction puts this slot's
        // record last, so it starts at record_end - old_size. Example: end 100 and old size 12
        // give 88, and a new size of 20 sets the end to 108.
        if (records_below_end() && space_for_records(slots) - record_end() >= new_size) {
            at = record_end();  // the old bytes wait for the next compaction
        } else {
            // Written last, the record can grow where it stands.
            compact(slot);
            at = record_end() - old_size;
        }
        store_u16(Format::record_end_offset, at + new_size);
    }
    // The slot's offset and length are rewritten after the bytes are in place.
    if (!record.empty()) std::memcpy(page_ + Format::record_area + at, record.data(), record.size());
    store_u16(Format::slot_offset(slot), at);
    store_u16(Format::slot_offset(slot) + 2, std::uint32_t(record.size()));
    return RCOK;
}

// The record of last_slot is placed after all others; a last_slot outside 1 to slots-1 places
// every record in slot order.
void Gist_node_edit::compact(int last_slot) {
    const std::uint32_t area = Format::directory_end - Format::record_area;
    // A scratch copy is needed because records move over the old bytes of others.
    std::vector<std::uint8_t> scratch(page_ + Format::record_area, page_ + Format::record_area + area);
    const int slots = slot_count();
    std::uint32_t end = 0;
    auto place = [&](int slot) {
        int offset = record_offset(slot);
        if (offset < 0) return;
        std::uint32_t length = record_length(slot);
        if (std::uint32_t(offset) + length > area) return;  // only a node that failed its check
        std::memmove(page_ + Format::record_area + end, scratch.data() + offset, length);
        store_u16(Format::slot_offset(slot), end);
        end += round4(length);
    };
    // Slot 0, the header record, is compacted with the rest.
    for (int s = 0; s < slots; ++s)
        if (s != last_slot) place(s);
    if (last_slot >= 1 && last_slot < slots) place(last_slot);
    std::uint32_t directory = Format::directory_end - 4 * std::uint32_t(slots);
    // The space freed between the new end and the directory is zeroed.
    if (Format::record_area + end < directory) std::memset(page_ + Format::record_area + end, 0, directory - Format::record_area - end);
    store_u16(Format::record_end_offset, end);
}

// Builds an entry record: the header, the key pieces joined, then the data pieces or, when there
// are none, the child reference as 4 little-endian bytes. An inner entry must end with at least 4
// data bytes and, when made from a child reference, that reference must be nonzero.
Gist_rc make_entry_record(bool inner, const Gist_piece* key, int key_pieces, const Gist_piece* data, int data_pieces,
                          std::uint32_t child_ref, std::vector<std::uint8_t>& record) {
    std::size_t klen = 0, dlen = 0;
    for (int i = 0; i < key_pieces; ++i) klen += key[i].size;
    for (int i = 0; i < data_pieces; ++i) dlen += data[i].size;
    const bool child_as_data = data_pieces == 0;
    if (child_as_data) dlen = 4;
    if (inner && (dlen < 4 || (child_as_data && child_ref == 0))) return RC_BAD_ENTRY;
    if (klen > 0xFFFF || dlen > 0xFFFF) return RC_NODE_FULL;
    record.assign(Format::entry_header_size, 0);
    record.reserve(Format::entry_header_size + klen + dlen);
    // Both lengths are stored low byte first.
    record[0] = std::uint8_t(klen);
    record[1] = std::uint8_t(klen >> 8);
    record[2] = std::uint8_t(dlen);
    record[3] = std::uint8_t(dlen >> 8);
    for (int i = 0; i < key_pieces; ++i) record.insert(record.end(), key[i].bytes, key[i].bytes + key[i].size);
    if (child_as_data) {
        for (int b = 0; b < 4; ++b) record.push_back(std::uint8_t(child_ref >> (8 * b)));
    } else {
        for (int i = 0; i < data_pieces; ++i) record.insert(record.end(), data[i].bytes, data[i].bytes + data[i].size);
    }
    return RCOK;
}

// Entry index i lives in slot i+1; the slots come back sorted, as remove_slots needs, and a
// repeated index fails the call.
Gist_rc entry_slots(const Gist_node& node, const int* indexes, int count, std::vector<int>& slots) {
    slots.clear();
    for (int i = 0; i < count; ++i) {
        if (indexes[i] < 0 || indexes[i] >= node.entry_count()) return RC_BAD_ENTRY;
        slots.push_back(indexes[i] + 1);
    }
    std::sort(slots.begin(), slots.end());
    if (std::adjacent_find(slots.begin(), slots.end()) != slots.end()) return RC_BAD_ENTRY;
    return RCOK;
}

bool editable_node(std::uint8_t* page, Gist_node& node) {
    node = Gist_node(page, 0);
    // Reference 0 is used since the node is read only to validate the page; overlapping records
    // also fail.
    return node.check() && Gist_node_edit(page).records_disjoint();
}

// Every index is checked before any slot is removed, so a failing call leaves the page unchanged.
Gist_rc remove_node_entries(std::uint8_t* page, const int* indexes, int count) {
    Gist_node node;
    if (!editable_node(page, node)) return RC_BAD_NODE;
    std::vector<int> slots;
    if (Gist_rc rc = entry_slots(node, indexes, count, slots)) return rc;
    Gist_node_edit(page).remove_slots(slots);
    return RCOK;
}

}  // namespace navcore
