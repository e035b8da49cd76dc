/*
 * Packs each building into a flat byte record and appends it to a chunk of about a megabyte, then
 * rebuilds Osm_building values from those chunks when asked. A record holds the ring's point count
 * and its raw point bytes, then the building tag, the name, a count of local names with their
 * language and text pairs, the street and the house number. Each text is a 32-bit length followed
 * by its bytes. add builds the record in record_ first so its size is known before a chunk is
 * chosen, and a record never spans two chunks, so unpack can walk one chunk from start to end.
 * for_each leaves the chunks in place; take_each empties them.
 */
#include "mapbuild/packed_buildings.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace mapbuild {

namespace {

// The capacity reserved for a new chunk; a record larger than this gets a chunk of exactly its own
// size.
constexpr size_t chunk_bytes = size_t(1) << 20;
static_assert(std::is_trivially_copyable_v<navcore::Map_point>, "points are packed byte for byte");

// Writes the low 32 bits of n in host byte order, which Unpacker::u32 reads back the same way.
void put_u32(std::string& out, size_t n) {
    const uint32_t v = uint32_t(n);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_text(std::string& out, const std::string& text) {
    put_u32(out, text.size());
    out += text;
}

// Reads what put_u32 and put_text wrote, from `at` on.
struct Unpacker {
    const char* at;

    // memcpy because `at` may point at any byte of the chunk, with no alignment.
    uint32_t u32() {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        return v;
    }
    std::string text() {
        const uint32_t n = u32();
        std::string s(at, n);
        at += n;
        return s;
    }
};

}  // namespace

void Packed_buildings::add(const std::string& building, const Osm_names& names, const Osm_address& address,
                           const Ring& ring) {
    // Cleared rather than recreated, so record_ keeps its capacity from one building to the next.
    record_.clear();
    put_u32(record_, ring.size());
    record_.append(reinterpret_cast<const char*>(ring.data()), ring.size() * sizeof(navcore::Map_point));
    put_text(record_, building);
    put_text(record_, names.name);
    put_u32(record_, names.local.size());
    for (const auto& [language, text] : names.local) {
        put_text(record_, language);
        put_text(record_, text);
    }
    put_text(record_, address.street);
    put_text(record_, address.housenumber);
    // A new chunk starts when the record would go past the reserved capacity, so a chunk never
    // reallocates and filled chunks stay put; e.g. 1,048,000 bytes used of 1,048,576 plus a
    // 700-byte record opens a new chunk.
    if (chunks_.empty() || chunks_.back().size() + record_.size() > chunks_.back().capacity())
        chunks_.emplace_back().reserve(std::max(chunk_bytes, record_.size()));
    chunks_.back() += record_;
}

void Packed_buildings::for_each(const std::function<void(Osm_building&&)>& take) const {
    for (const std::string& chunk : chunks_) unpack(chunk, take);
}

void Packed_buildings::take_each(const std::function<void(Osm_building&&)>& take) {
    for (std::string& chunk : chunks_) {
        unpack(chunk, take);
        // Swapping with an empty string frees this chunk's memory now, not after the last chunk is
        // done.
        std::string().swap(chunk);
    }
    // Frees the vector's own storage too; afterwards empty() is true.
    std::vector<std::string>().swap(chunks_);
}

void Packed_buildings::unpack(const std::string& chunk, const std::function<void(Osm_building&&)>& take) {
    Unpacker in{chunk.data()};
    // Reads whole records until the chunk's end, which holds only because add never splits a
    // record.
    while (in.at < chunk.data() + chunk.size()) {
        Osm_building b;
        b.ring.resize(in.u32());
        std::memcpy(b.ring.data(), in.at, b.ring.size() * sizeof(navcore::Map_point));
        in.at += b.ring.size() * sizeof(navcore::Map_point);
        b.building = in.text();
        b.names.name = in.text();
        for (uint32_t n = in.u32(); n > 0; --n) {
            // The language is read into its own variable so that it is taken before the text; in
            // one assignment expression the right-hand text would be read first.
            std::string language = in.text();
            b.names.local[language] = in.text();
        }
        b.address.street = in.text();
        b.address.housenumber = in.text();
        take(std::move(b));
    }
}

}  // namespace mapbuild
